#pragma once

#include <QJsonDocument>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace vantora {

class SwayIpc;

// This program's windows in sway. A tiling desktop would give the menu (a
// window of its own without a tray to hang from), the colour panel and the
// alerts a whole output each: as sway announces each new window of this
// process, it is made to float like a dialog, and the menu is put on the
// pointer. Nothing is left in sway's configuration: once the program has
// gone, sway is as it was.
class SwayWindows final : public QObject
{
    Q_OBJECT

public:
    SwayWindows(const QString& socketPath, qint64 pid, QString menuTitle, QObject* parent = nullptr);
    ~SwayWindows() override;

private:
    void eventArrived(std::uint32_t type, const QJsonDocument& payload);
    void run(const QString& command);

    std::unique_ptr<SwayIpc> ipc_;
    qint64 pid_;
    QString menuTitle_;
};

} // namespace vantora
