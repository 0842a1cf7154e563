#include "platform/wayland/SwayKeys.h"

#include "base/Log.h"
#include "platform/wayland/SwayBindings.h"
#include "platform/wayland/SwayIpc.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace vantora {

namespace {

// Long enough for a busy compositor, short enough not to hold up an exit.
constexpr std::chrono::milliseconds exitTimeout{1000};

// Whether every command of a RUN_COMMAND reply succeeded.
bool succeeded(const std::optional<QJsonDocument>& reply)
{
    if (!reply || !reply->isArray() || reply->array().isEmpty())
        return false;
    const QJsonArray results = reply->array();
    return std::all_of(results.begin(), results.end(),
                       [](const QJsonValue& result) { return result[QLatin1String("success")].toBool(); });
}

QByteArray unbindCommand(const QString& keys)
{
    return QStringLiteral("unbindsym %1").arg(keys).toUtf8();
}

} // namespace

SwayKeys::SwayKeys(const QString& socketPath, qint64 pid)
    : ipc_(std::make_unique<SwayIpc>(socketPath))
    , pid_(pid)
{
    QObject::connect(ipc_.get(), &SwayIpc::event, ipc_.get(),
                     [this](std::uint32_t type, const QJsonDocument& payload) { eventArrived(type, payload); });
    QObject::connect(ipc_.get(), &SwayIpc::lost, ipc_.get(), [this] { lost(); });
}

SwayKeys::~SwayKeys()
{
    // The compositor keeps bindings after their client has gone, and would
    // run the dead tag's no-op on the user's keys. A binding still on its
    // way is unbound too: the unbinding comes after it.
    QStringList commands;
    for (const auto& [ref, grab] : grabs_) {
        if (grab.ours())
            commands << QString::fromUtf8(unbindCommand(grab.keys));
    }
    grabs_.clear();
    if (!commands.isEmpty())
        ipc_->sendNow(SwayIpc::runCommand, commands.join(QLatin1String("; ")).toUtf8(), exitTimeout);
}

bool SwayKeys::installHandler(Handler handler)
{
    handler_ = std::move(handler);
    if (!subscribed_) {
        subscribed_ = true;
        ipc_->request(SwayIpc::subscribe, R"(["binding"])", [](std::optional<QJsonDocument> reply) {
            if (!reply || !(*reply)[QLatin1String("success")].toBool())
                Log::write(QStringLiteral("sway refused the binding events; hot keys will not work."));
        });
    }
    return !ipc_->failed();
}

void SwayKeys::removeHandler()
{
    handler_ = nullptr;
}

GlobalKeys::Ref SwayKeys::grab(QKeyCombination combination, std::uint32_t id, Answered answered)
{
    const Ref ref = nextRef_++;
    const std::optional<QString> keys = SwayBindings::keysOf(combination);
    grabs_.emplace(ref, Grab{id, combination, keys.value_or(QString()), std::move(answered), Grab::State::checking});
    if (!keys) {
        grabs_.at(ref).state = Grab::State::refused;
        answer(ref, Answer::Kind::failed);
        return ref;
    }
    // Bindings of the configuration first: sway replaces a binding without
    // an error, so only they tell whether the combination is the user's.
    ipc_->request(SwayIpc::getConfig, {}, [this, ref](std::optional<QJsonDocument> reply) {
        if (!grabs_.contains(ref))
            return;
        if (reply) {
            checkConfig(ref, *reply);
        } else {
            grabs_.at(ref).state = Grab::State::refused;
            answer(ref, Answer::Kind::failed);
        }
    });
    return ref;
}

void SwayKeys::checkConfig(Ref ref, const QJsonDocument& reply)
{
    const QString config = reply[QLatin1String("config")].toString();
    Grab& grab = grabs_.at(ref);
    if (SwayBindings::configBinds(config, grab.combination)) {
        grab.state = Grab::State::refused;
        answer(ref, Answer::Kind::taken);
    } else {
        grab.state = Grab::State::binding;
        bind(ref);
    }
}

void SwayKeys::bind(Ref ref)
{
    // The keys and the tag are made here of letters, digits and '+' alone:
    // nothing from outside reaches the command.
    const Grab& grab = grabs_.at(ref);
    const QString command = QStringLiteral("bindsym --no-repeat --no-warn %1 nop %2").arg(grab.keys, tagOf(grab.id));
    // A release meanwhile unbinds it: sway runs one client's commands in
    // order.
    ipc_->request(SwayIpc::runCommand, command.toUtf8(), [this, ref](std::optional<QJsonDocument> reply) {
        if (grabs_.contains(ref))
            bindAnswered(ref, reply);
    });
}

void SwayKeys::bindAnswered(Ref ref, const std::optional<QJsonDocument>& reply)
{
    Grab& grab = grabs_.at(ref);
    const bool ok = succeeded(reply);
    grab.state = ok ? Grab::State::bound : Grab::State::refused;
    if (!ok && reply)
        Log::write(QStringLiteral("sway refused the hot key %1: %2")
                       .arg(grab.keys, QString::fromUtf8(reply->toJson(QJsonDocument::Compact))));
    answer(ref, ok ? Answer::Kind::granted : Answer::Kind::failed);
}

void SwayKeys::release(Ref ref)
{
    const auto it = grabs_.find(ref);
    if (it == grabs_.end())
        return;
    if (it->second.ours())
        ipc_->request(SwayIpc::runCommand, unbindCommand(it->second.keys), [](auto) {});
    grabs_.erase(it);
}

QString SwayKeys::tagOf(std::uint32_t id) const
{
    return QStringLiteral("vantora-%1-%2").arg(pid_).arg(id);
}

void SwayKeys::eventArrived(std::uint32_t type, const QJsonDocument& payload)
{
    if (type != SwayIpc::bindingEvent || !handler_)
        return;
    const QString command = payload[QLatin1String("binding")][QLatin1String("command")].toString();
    for (const auto& [ref, grab] : grabs_) {
        if (grab.state == Grab::State::bound && command == QLatin1String("nop ") + tagOf(grab.id)) {
            handler_(grab.id);
            return;
        }
    }
}

void SwayKeys::lost()
{
    for (auto& [ref, grab] : grabs_) {
        if (grab.state == Grab::State::bound)
            answer(ref, Answer::Kind::failed);
        grab.state = Grab::State::refused;
    }
}

void SwayKeys::answer(Ref ref, Answer::Kind kind)
{
    // The connection lives as long as this object, so it guards the queued
    // answer.
    QTimer::singleShot(0, ipc_.get(), [this, ref, kind] {
        const auto it = grabs_.find(ref);
        if (it != grabs_.end())
            it->second.answered({kind, 0});
    });
}

} // namespace vantora
