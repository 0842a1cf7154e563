/*
 * Follows the pointer through a script in KWin that calls this object over D-Bus. start()
 * registers the receiving object and then loads the script; handle() checks a report's sender,
 * converts the position into latest_ and asks the throttle, and push() emits changed() when the
 * sample differs from the last one sent. stop() undoes start() and allows another. The first
 * failure turns available_ off for good, after which start() does nothing.
 */
#include "platform/wayland/KWinPointer.h"

#include "base/Log.h"
#include "platform/wayland/KWinCallback.h"
#include "platform/wayland/KWinScript.h"
#include "platform/wayland/ReportedPosition.h"

#include <QCoreApplication>
#include <QDBusMessage>

namespace vantora {

namespace {

const QString positionMember = QStringLiteral("Position");

// Sends the position once at once, then on every change, at most once per
// interval: a change inside an interval waits for its end, and the position
// sent then is the latest.
constexpr char scriptTemplate[] = R"js(
(function () {
    var timer = new QTimer();
    timer.singleShot = true;
    timer.interval = @INTERVAL@;
    var waiting = false;
    function send() {
        var p = workspace.cursorPos;
        callDBus("@SERVICE@", "@PATH@", "@INTERFACE@", "@MEMBER@", p.x, p.y);
        timer.start();
    }
    timer.timeout.connect(function () {
        if (waiting) {
            waiting = false;
            send();
        }
    });
    workspace.cursorPosChanged.connect(function () {
        if (timer.active)
            waiting = true;
        else
            send();
    });
    send();
})();
)js";

} // namespace

KWinPointer::KWinPointer(QDBusConnection bus, Converter toGlobal, QObject* parent)
    : PointerSource(parent)
    , bus_(std::move(bus))
    , toGlobal_(std::move(toGlobal))
    , throttle_(interval, [this] { push(); })
{
    // Unique among this process's sources too, so that one never unloads
    // another's script.
    const QString instance = QString::number(quintptr(this), 16);
    pluginName_ = QStringLiteral("vantora-pointer-%1-%2").arg(QCoreApplication::applicationPid()).arg(instance);
    objectPath_ = QStringLiteral("/app/halcott/Vantora/KWinPointer/p%1").arg(instance);
    const QString source = scriptSource();
    // A failure in here is emitted before anyone can connect to unavailable(), so an owner has to
    // ask knowsPosition() after construction.
    if (source.isEmpty()) {
        fail(QStringLiteral("the program's name on the bus cannot go into a script"));
        return;
    }
    script_ = std::make_unique<KWinScript>(bus_, pluginName_, source);
    if (!script_->available()) {
        fail(script_->whyNot());
        return;
    }
    connect(script_.get(), &KWinScript::failed, this, &KWinPointer::fail);
}

KWinPointer::~KWinPointer()
{
    // The script's own end waits for KWin: it must be gone before the
    // program is.
    if (started_) {
        throttle_.cancel();
        bus_.unregisterObject(objectPath_);
    }
    script_.reset();
}

QString KWinPointer::pluginName() const
{
    // Until its first load the script's name is empty; then it is pluginName_ with the load's
    // number added, "-1" for the first.
    return script_ ? script_->name() : pluginName_;
}

QString KWinPointer::interfaceName()
{
    return QStringLiteral("app.halcott.Vantora.KWinPointer");
}

PointerSample KWinPointer::current() const
{
    // May be newer than the last changed(), since handle() stores a position before it asks the
    // throttle.
    return latest_;
}

void KWinPointer::start()
{
    if (started_ || !available_)
        return;
    receiver_ = std::make_unique<KWinCallback>(interfaceName(), positionMember,
                                               [this](const QDBusMessage& message) { handle(message); });
    // Registered before the script starts, as the script sends its first position as soon as it
    // runs.
    if (!bus_.registerVirtualObject(objectPath_, receiver_.get())) {
        receiver_.reset();
        fail(QStringLiteral("the object for KWin's reports could not be registered"));
        return;
    }
    started_ = true;
    script_->start();
}

void KWinPointer::stop()
{
    if (!started_)
        return;
    // latest_ and pushed_ are kept: current() goes on giving the last position, and a restart with
    // the pointer unmoved emits no changed().
    started_ = false;
    throttle_.cancel();
    script_->stop();
    bus_.unregisterObject(objectPath_);
    receiver_.reset();
}

QString KWinPointer::scriptSource() const
{
    const QString service = bus_.baseService();
    // The path is checked as well as the name, so the constructor has to set objectPath_ before it
    // calls this.
    if (!KWinCallback::fitsInScript(service) || !KWinCallback::fitsInScript(objectPath_))
        return {};
    QString script = QString::fromLatin1(scriptTemplate);
    return script.replace(QStringLiteral("@INTERVAL@"), QString::number(interval.count()))
        .replace(QStringLiteral("@SERVICE@"), service)
        .replace(QStringLiteral("@PATH@"), objectPath_)
        .replace(QStringLiteral("@INTERFACE@"), interfaceName())
        .replace(QStringLiteral("@MEMBER@"), positionMember);
}

void KWinPointer::fail(const QString& why)
{
    if (!available_)
        return;
    // Cleared before the signals, so that a listener that asks knowsPosition() gets the new
    // answer. started_ is left alone, so a later stop() still takes the object off the bus.
    available_ = false;
    Log::write(QStringLiteral("the pointer position is not known in this KWin session: %1.").arg(why));
    Q_EMIT unavailable();
    Q_EMIT abilitiesChanged();
}

void KWinPointer::handle(const QDBusMessage& message)
{
    // Anyone on the bus can call us; only KWin knows where the pointer is.
    if (!started_ || script_->kwinOwner().isEmpty() || message.service() != script_->kwinOwner())
        return;
    const auto position = reportedPosition(message.arguments());
    if (!position) {
        // Logged once per object, since a script that sends one such report may send them at every
        // move and fill the log.
        if (!toldOfMalformed_) {
            toldOfMalformed_ = true;
            Log::write(QStringLiteral("KWin reported a pointer position that is not one; such reports are "
                                      "ignored."));
        }
        return;
    }
    latest_ = {toGlobal_(*position), {}};
    throttle_.request();
}

void KWinPointer::push()
{
    // pushed_ is empty until the first push, so the first position goes out wherever it is.
    if (pushed_ == latest_)
        return;
    pushed_ = latest_;
    Q_EMIT changed(latest_);
}

} // namespace vantora
