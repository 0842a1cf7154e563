#pragma once

#include <QObject>

class QMenu;

namespace vantora {

class Updater;

// The update section at the top of the tray menu: "Check for Updates…" and,
// when there is something to say, a line about an available update and one
// about a failed check. Rebuilt at every opening from the updater's state.
class EditionMenu : public QObject
{
    Q_OBJECT

public:
    // Every item of the section carries it in QAction::data, and nothing else
    // in the menu does.
    static constexpr int tag = 7001;

    explicit EditionMenu(Updater& updater, QObject* parent = nullptr);

    // Removes every tagged item and inserts the section again below the title
    // and the notices under it (from position 2).
    // Without update checks in the build, the section stays out.
    void refresh(QMenu& menu);

    // The action of "Check for Updates…".
    void checkUpdates();

private:
    Updater& updater_;
};

} // namespace vantora
