#include "platform/wayland/KWinPointer.h"

#include "base/Log.h"
#include "platform/wayland/ReportedPosition.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace vantora {

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString positionMember = QStringLiteral("Position");
// How long KWin may take to offer its scripting object after its name: 5 s.
constexpr int maxLoadAttempts = 20;
constexpr std::chrono::milliseconds loadRetry{250};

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

// D-Bus names and paths only: anything else would change the script's meaning.
// Private to the user: the script tells where the pointer is.
QString scriptFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/vantora");
}

bool isPlain(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:-]+$"));
    return plain.match(text).hasMatch();
}

} // namespace

// Takes the script's calls off the bus as they come, whatever their
// signature, so that a malformed one is ours to judge rather than the
// toolkit's to refuse.
class KWinPointer::Receiver final : public QDBusVirtualObject
{
public:
    explicit Receiver(KWinPointer& owner)
        : owner_(owner)
    {
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != interfaceName()
            || message.member() != positionMember)
            return false;
        owner_.handle(message);
        // KWin keeps a call that goes unanswered until it times out.
        if (!message.isReplyRequired())
            return true;
        connection.send(message.createReply());
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

private:
    KWinPointer& owner_;
};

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

    QDBusConnectionInterface* daemon = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!daemon) {
        fail(QStringLiteral("no session bus"));
        return;
    }
    kwinWatcher_ = std::make_unique<QDBusServiceWatcher>(kwinService, bus_,
                                                         QDBusServiceWatcher::WatchForOwnerChange);
    connect(kwinWatcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                kwinOwner_ = owner;
                // A KWin that came back has forgotten the script.
                loaded_ = false;
                if (started_ && !owner.isEmpty())
                    load();
            });
    const QDBusReply<QString> owner = daemon->serviceOwner(kwinService);
    if (!owner.isValid() || owner.value().isEmpty()) {
        fail(QStringLiteral("KWin is not on the session bus"));
        return;
    }
    kwinOwner_ = owner.value();
}

KWinPointer::~KWinPointer()
{
    // At exit the script must be gone before the program is.
    halt(true);
}

QString KWinPointer::interfaceName()
{
    return QStringLiteral("app.halcott.Vantora.KWinPointer");
}

PointerSample KWinPointer::current() const
{
    return latest_;
}

void KWinPointer::start()
{
    if (started_ || !available_)
        return;
    receiver_ = std::make_unique<Receiver>(*this);
    if (!bus_.registerVirtualObject(objectPath_, receiver_.get())) {
        receiver_.reset();
        fail(QStringLiteral("the object for KWin's reports could not be registered"));
        return;
    }
    started_ = true;
    load();
}

void KWinPointer::stop()
{
    // KWin takes the calls in order: a start soon after loads anew only
    // after this unload.
    halt(false);
}

void KWinPointer::halt(bool waitForKWin)
{
    if (!started_)
        return;
    started_ = false;
    throttle_.cancel();
    unload(waitForKWin);
    bus_.unregisterObject(objectPath_);
    receiver_.reset();
}

void KWinPointer::load()
{
    scriptPath_ = writeScript();
    if (scriptPath_.isEmpty()) {
        fail(QStringLiteral("its script could not be written to %1").arg(scriptFolder()));
        return;
    }
    loadAttempts_ = 0;
    askToLoad();
}

void KWinPointer::askToLoad()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                             QStringLiteral("loadScript"))
        << scriptPath_ << pluginName_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<int> reply = *done;
        if (!reply.isError())
            return loaded(reply.value());
        // KWin takes its name on the bus a moment before its scripting
        // object is there (seen right after it starts, as at login).
        const QDBusError::ErrorType error = reply.error().type();
        const bool early = error == QDBusError::UnknownObject || error == QDBusError::UnknownMethod
            || error == QDBusError::UnknownInterface || error == QDBusError::ServiceUnknown;
        if (early && started_ && ++loadAttempts_ < maxLoadAttempts) {
            QTimer::singleShot(loadRetry, this, [this] {
                if (started_ && !scriptPath_.isEmpty())
                    askToLoad();
            });
            return;
        }
        fail(QStringLiteral("KWin could not be asked to load the pointer script (%1)").arg(reply.error().message()));
    });
}

void KWinPointer::loaded(int id)
{
    if (id < 0) {
        fail(QStringLiteral("KWin refused the pointer script"));
        return;
    }
    loaded_ = true;
    if (!started_) {
        unload(false); // stopped while KWin was loading it
        return;
    }
    // Runs every loaded script not yet running. A script's own object
    // (/<id>) is no way in: KWin numbers scripts by their count, so after an
    // unload two can share an id.
    bus_.asyncCall(QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                  QStringLiteral("start")));
}

void KWinPointer::unload(bool waitForKWin)
{
    if (loaded_) {
        loaded_ = false;
        const QDBusMessage call = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                                 QStringLiteral("unloadScript"))
            << pluginName_;
        if (waitForKWin)
            bus_.call(call, QDBus::Block, 2000);
        else
            bus_.asyncCall(call);
    }
    if (!scriptPath_.isEmpty())
        QFile::remove(scriptPath_);
    scriptPath_.clear();
}

QString KWinPointer::writeScript() const
{
    const QString service = bus_.baseService();
    if (!isPlain(service) || !isPlain(objectPath_))
        return {};
    const QString folder = scriptFolder();
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    QString script = QString::fromLatin1(scriptTemplate);
    script.replace(QStringLiteral("@INTERVAL@"), QString::number(interval.count()))
        .replace(QStringLiteral("@SERVICE@"), service)
        .replace(QStringLiteral("@PATH@"), objectPath_)
        .replace(QStringLiteral("@INTERFACE@"), interfaceName())
        .replace(QStringLiteral("@MEMBER@"), positionMember);

    const QString path = folder + QStringLiteral("/%1.js").arg(pluginName_);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || file.write(script.toUtf8()) < 0
        || !file.flush()) {
        file.remove();
        return {};
    }
    return path;
}

void KWinPointer::fail(const QString& why)
{
    if (!available_)
        return;
    available_ = false;
    Log::write(QStringLiteral("the pointer position is not known in this KWin session: %1.").arg(why));
    Q_EMIT unavailable();
    Q_EMIT abilitiesChanged();
}

void KWinPointer::handle(const QDBusMessage& message)
{
    // Anyone on the bus can call us; only KWin knows where the pointer is.
    if (!started_ || kwinOwner_.isEmpty() || message.service() != kwinOwner_)
        return;
    const auto position = reportedPosition(message.arguments());
    if (!position) {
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
    if (pushed_ == latest_)
        return;
    pushed_ = latest_;
    Q_EMIT changed(latest_);
}

} // namespace vantora
