#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

namespace vantora {

class KWinScript;

// Puts the program's menu at the pointer in a KWin session. KWin places a
// new window of a Wayland client where it likes (centred on an output); a
// script of ours moves the window with the menu's title, of this process,
// to the pointer as KWin adds it, within the part of the pointer's output
// that panels leave free, above other windows and out of the task bar.
class KWinMenuPlacer final : public QObject
{
    Q_OBJECT

public:
    KWinMenuPlacer(QDBusConnection bus, const QString& menuTitle, QObject* parent = nullptr);
    ~KWinMenuPlacer() override;

private:
    std::unique_ptr<KWinScript> script_;
};

} // namespace vantora
