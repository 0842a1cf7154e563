#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace vantora {

class Defaults;
class UsageSchedule;
class UsageTracker;

// The usage section of the status menu: the consent question while it is
// unanswered, then the share switch, and below them the last reporting error
// while there is one, and a line while the settings cannot be saved (no
// report goes out then). Every change of consent nudges the schedule.
class UsageMenu : public QObject
{
    Q_OBJECT

public:
    // Consent is kept in defaults; each opening is counted by tracker.
    UsageMenu(UsageSchedule& schedule, UsageTracker& tracker, Defaults& defaults, QObject* parent = nullptr);

    // Appends the items at the menu's end and follows its openings.
    void install(QMenu* menu);

    // Each opening of the menu, from the tray or from a badge.
    void menuWillOpen();
    void refresh();
    void askConsent();
    void toggleShare();

    QAction* askItem() const { return askItem_; }
    QAction* shareItem() const { return shareItem_; }
    QAction* errorItem() const { return errorItem_; }
    QAction* storeItem() const { return storeItem_; }

private:
    UsageSchedule& schedule_;
    UsageTracker& tracker_;
    Defaults& defaults_;
    QAction* askItem_;
    QAction* shareItem_;
    QAction* errorItem_;
    QAction* storeItem_;
};

} // namespace vantora
