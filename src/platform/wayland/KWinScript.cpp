#include "platform/wayland/KWinScript.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>

namespace vantora {

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
// How long KWin may take to offer its scripting object after its name: 5 s.
constexpr int maxLoadAttempts = 20;
constexpr std::chrono::milliseconds loadRetry{250};

// Private to the user: a script may tell where the pointer is.
QString scriptFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/vantora");
}

QDBusMessage scripting(const QString& method)
{
    return QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, method);
}

} // namespace

KWinScript::KWinScript(QDBusConnection bus, QString name, QString source, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , name_(std::move(name))
    , source_(std::move(source))
{
    QDBusConnectionInterface* daemon = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!daemon) {
        whyNot_ = QStringLiteral("no session bus");
        return;
    }
    kwinWatcher_ = std::make_unique<QDBusServiceWatcher>(kwinService, bus_, QDBusServiceWatcher::WatchForOwnerChange);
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
        whyNot_ = QStringLiteral("KWin is not on the session bus");
        return;
    }
    kwinOwner_ = owner.value();
}

KWinScript::~KWinScript()
{
    started_ = false;
    unload(true);
}

void KWinScript::start()
{
    if (started_ || !available())
        return;
    started_ = true;
    load();
}

void KWinScript::stop()
{
    // KWin takes the calls in order: a start soon after loads anew only
    // after this unload.
    if (!started_)
        return;
    started_ = false;
    unload(false);
}

void KWinScript::load()
{
    loadedName_ = QStringLiteral("%1-%2").arg(name_).arg(++loads_);
    path_ = write(loadedName_);
    if (path_.isEmpty()) {
        fail(QStringLiteral("its script could not be written to %1").arg(scriptFolder()));
        return;
    }
    loadAttempts_ = 0;
    askToLoad(loadedName_);
}

void KWinScript::askToLoad(const QString& name)
{
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(scripting(QStringLiteral("loadScript")) << path_ << name),
                                                this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<int> reply = *done;
        if (!reply.isError())
            return loaded(name, reply.value());
        // KWin takes its name on the bus a moment before its scripting
        // object is there (seen right after it starts, as at login).
        const QDBusError::ErrorType error = reply.error().type();
        const bool early = error == QDBusError::UnknownObject || error == QDBusError::UnknownMethod
            || error == QDBusError::UnknownInterface || error == QDBusError::ServiceUnknown;
        const bool current = started_ && name == loadedName_;
        if (early && current && ++loadAttempts_ < maxLoadAttempts) {
            QTimer::singleShot(loadRetry, this, [this, name] {
                if (started_ && name == loadedName_ && !path_.isEmpty())
                    askToLoad(name);
            });
            return;
        }
        if (current)
            fail(QStringLiteral("KWin could not be asked to load its script (%1)").arg(reply.error().message()));
    });
}

void KWinScript::loaded(const QString& name, int id)
{
    if (id < 0) {
        if (name == loadedName_)
            fail(QStringLiteral("KWin refused its script"));
        return;
    }
    // Stopped, or started again, while KWin was loading it.
    if (!started_ || name != loadedName_) {
        unloadName(name, false);
        return;
    }
    loaded_ = true;
    // Runs every loaded script not yet running. A script's own object
    // (/<id>) is no way in: KWin numbers scripts by their count, so after an
    // unload two can share an id.
    bus_.asyncCall(scripting(QStringLiteral("start")));
}

void KWinScript::unload(bool waitForKWin)
{
    if (loaded_) {
        loaded_ = false;
        unloadName(loadedName_, waitForKWin);
    }
    if (!path_.isEmpty())
        QFile::remove(path_);
    path_.clear();
}

void KWinScript::unloadName(const QString& name, bool waitForKWin)
{
    const QDBusMessage call = scripting(QStringLiteral("unloadScript")) << name;
    if (waitForKWin)
        bus_.call(call, QDBus::Block, 2000);
    else
        bus_.asyncCall(call);
}

QString KWinScript::write(const QString& name) const
{
    const QString folder = scriptFolder();
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    const QString path = folder + QStringLiteral("/%1.js").arg(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || file.write(source_.toUtf8()) < 0
        || !file.flush()) {
        file.remove();
        return {};
    }
    return path;
}

void KWinScript::fail(const QString& why)
{
    if (!whyNot_.isEmpty())
        return;
    whyNot_ = why;
    started_ = false;
    unload(false);
    Q_EMIT failed(why);
}

} // namespace vantora
