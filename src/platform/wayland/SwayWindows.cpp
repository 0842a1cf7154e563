#include "platform/wayland/SwayWindows.h"

#include "base/Log.h"
#include "platform/wayland/SwayIpc.h"

#include <QJsonObject>

namespace vantora {

namespace {

// The window event's type, with the event bit.
constexpr std::uint32_t windowEvent = SwayIpcFramer::eventBit | 3;

} // namespace

SwayWindows::SwayWindows(const QString& socketPath, qint64 pid, QString menuTitle, QObject* parent)
    : QObject(parent)
    , ipc_(std::make_unique<SwayIpc>(socketPath))
    , pid_(pid)
    , menuTitle_(std::move(menuTitle))
{
    connect(ipc_.get(), &SwayIpc::event, this, &SwayWindows::eventArrived);
    ipc_->request(SwayIpc::subscribe, R"(["window"])", [](std::optional<QJsonDocument> reply) {
        if (!reply || !(*reply)[QLatin1String("success")].toBool())
            Log::write(QStringLiteral("sway refused the window events; the menu and dialogs open tiled."));
    });
}

SwayWindows::~SwayWindows() = default;

void SwayWindows::eventArrived(std::uint32_t type, const QJsonDocument& payload)
{
    if (type != windowEvent)
        return;
    const QString change = payload[QLatin1String("change")].toString();
    const QJsonObject container = payload[QLatin1String("container")].toObject();
    // The id is sway's own number: nothing else of the event goes into a
    // command.
    const qint64 id = container[QLatin1String("id")].toInteger(-1);
    if (container[QLatin1String("pid")].toInteger(-1) != pid_ || id < 0)
        return;
    const bool menu = container[QLatin1String("name")].toString() == menuTitle_;
    if (change == QLatin1String("new") && !menu) {
        run(QStringLiteral("[con_id=%1] floating enable").arg(id));
    } else if ((change == QLatin1String("new") || change == QLatin1String("title")) && menu) {
        // The title comes with the window or just after it. The menu floats
        // by itself (it has a fixed size): without a title bar, on the
        // pointer.
        run(QStringLiteral("[con_id=%1] floating enable, border none, move position cursor").arg(id));
    }
}

void SwayWindows::run(const QString& command)
{
    ipc_->request(SwayIpc::runCommand, command.toUtf8(), [](const std::optional<QJsonDocument>&) {});
}

} // namespace vantora
