/*
 * Keeps one D-Bus peer in view: who owns its name, which monitors it reports, and the calls and
 * signals that pass. When an owner appears, GetMonitors is asked, and only a reply that parses
 * makes the peer present. Until then incoming signals are dropped and outgoing calls are not sent.
 * The constructor asks with a blocking call; later arrivals are asked asynchronously, with the
 * generation number telling a current answer from a stale one. Without a bus connection nothing is
 * set up and the peer stays absent.
 */
#include "platform/gnome/ShellExtension.h"

#include "base/Log.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace vantora {

namespace {

const QString path = QStringLiteral("/app/halcott/Vantora/Shell");
const QString interfaceName = QStringLiteral("app.halcott.Vantora.Shell");
// A shell that takes longer to answer is treated as one that came later.
constexpr int startupWait = 2000;

// Gives the maps only if the value is still a raw D-Bus argument of exactly the signature aa{sv},
// an array of string-to-variant maps. The check comes before the extraction because reading an
// argument of another shape would not yield a usable list.
std::optional<QList<QVariantMap>> mapList(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("aa{sv}"))
        return std::nullopt;
    QList<QVariantMap> list;
    argument >> list;
    return list;
}

} // namespace

ShellExtension::ShellExtension(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    // Qt must know these types before a list of maps can be marshalled in setBadges and showCards
    // or read in mapList.
    qDBusRegisterMetaType<QVariantMap>();
    qDBusRegisterMetaType<QList<QVariantMap>>();
    if (!bus_.isConnected())
        return;
    watcher_ = new QDBusServiceWatcher(QString::fromLatin1(service), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                // One change can carry both names. If the owner goes from ":1.20" to ":1.57", the
                // old peer is first cleared away and the new one then asked, so listeners see it
                // go and come.
                if (!oldOwner.isEmpty())
                    vanished();
                if (!newOwner.isEmpty())
                    appeared();
            });
    // Signals are taken only from the name's owner: another client cannot
    // speak for the extension.
    connectSignal("MonitorsChanged", SLOT(onMonitorsChanged(QDBusMessage)));
    connectSignal("HotKeyPressed", SLOT(onHotKeyPressed(QString)));
    connectSignal("HotKeyState", SLOT(onHotKeyState(QString, QString, QString)));
    connectSignal("BadgeMoved", SLOT(onBadgeMoved(QString, double, double)));
    connectSignal("MenuOpening", SLOT(onMenuOpening()));
    connectSignal("MenuActivated", SLOT(onMenuActivated(QString)));

    // At the start the way the program runs is decided at once, so the
    // first things set up (hot keys, badges) go the right way.
    if (bus_.interface() && bus_.interface()->isServiceRegistered(QString::fromLatin1(service)))
        appearedAtStart();
}

void ShellExtension::appearedAtStart()
{
    // The watcher is already connected, so an owner change delivered later moves the number on
    // from here.
    ++generation_;
    const QDBusMessage reply = bus_.call(
        QDBusMessage::createMethodCall(QString::fromLatin1(service), path, interfaceName, QStringLiteral("GetMonitors")),
        QDBus::Block, startupWait);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        Log::write(QStringLiteral("the GNOME Shell extension does not answer (%1)").arg(reply.errorMessage()));
        return;
    }
    // No presenceChanged from here: the constructor is still running and nobody can have connected
    // yet. Users read present() when they start.
    present_ = takeMonitors(reply);
}

ShellExtension::~ShellExtension() = default;

void ShellExtension::connectSignal(const char* name, const char* slot)
{
    // The slot is given as a SLOT() string, so its signature has to match a declared slot and the
    // arguments of the D-Bus signal.
    bus_.connect(QString::fromLatin1(service), path, interfaceName, QString::fromLatin1(name), this, slot);
}

void ShellExtension::appeared()
{
    ++generation_;
    askMonitors();
}

void ShellExtension::vanished()
{
    // Bumped even when the peer was not yet present, since a GetMonitors answer may still be under
    // way. The monitors are cleared before the signal, so its listeners find none.
    ++generation_;
    monitors_.clear();
    if (!present_)
        return;
    present_ = false;
    Q_EMIT presenceChanged();
}

// Until the first answer it is not counted as present: the program has
// nothing to put on monitors it does not know.
void ShellExtension::askMonitors()
{
    // Taken by value for the answer to compare. Asked at generation 3, then gone (4) and back (5):
    // the answer carrying 3 is dropped, and the one asked at 5 counts.
    const unsigned asked = generation_;
    const QDBusMessage message
        = QDBusMessage::createMethodCall(QString::fromLatin1(service), path, interfaceName, QStringLiteral("GetMonitors"));
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, asked](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (asked != generation_)
            return;
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            Log::write(QStringLiteral("the GNOME Shell extension does not answer (%1)").arg(reply.errorMessage()));
            return;
        }
        if (!takeMonitors(reply))
            return;
        // Set after the monitors are stored and before the signal, so a listener can read the
        // monitors and make calls at once.
        present_ = true;
        Q_EMIT presenceChanged();
    });
}

bool ShellExtension::takeMonitors(const QDBusMessage& message)
{
    // Both the GetMonitors reply and the MonitorsChanged signal come through here; each must have
    // exactly one argument, the list of monitors.
    const auto entries = message.arguments().size() == 1 ? mapList(message.arguments().front()) : std::nullopt;
    const auto parsed = entries ? ShellMonitor::parse(*entries) : std::nullopt;
    if (!parsed) {
        // Shares its set with call(), which files failures under the method name; either is logged
        // once in the life of this object.
        if (!failures_.contains(QStringLiteral("monitors"))) {
            failures_.insert(QStringLiteral("monitors"));
            Log::write(QStringLiteral("the GNOME Shell extension described its monitors in a form not understood; "
                                      "the description is ignored"));
        }
        return false;
    }
    // Replaced only after a full parse: a bad description leaves the previous list in place.
    monitors_ = *parsed;
    return true;
}

void ShellExtension::onMonitorsChanged(const QDBusMessage& message)
{
    // Before the first answer a change is ignored, so presence is announced by presenceChanged and
    // never by this signal.
    if (!present_ || !takeMonitors(message))
        return;
    Q_EMIT monitorsChanged();
}

void ShellExtension::onHotKeyPressed(const QString& name)
{
    if (present_)
        Q_EMIT hotKeyPressed(name);
}

void ShellExtension::onHotKeyState(const QString& name, const QString& state, const QString& detail)
{
    if (present_)
        Q_EMIT hotKeyState(name, state, detail);
}

void ShellExtension::onBadgeMoved(const QString& connector, double x, double y)
{
    if (present_)
        Q_EMIT badgeMoved(connector, x, y);
}

void ShellExtension::onMenuOpening()
{
    if (present_)
        Q_EMIT menuOpening();
}

void ShellExtension::onMenuActivated(const QString& id)
{
    if (present_)
        Q_EMIT menuActivated(id);
}

void ShellExtension::call(const QString& method, const QVariantList& arguments)
{
    // A call made while absent is dropped, not queued. Users send their state again on
    // presenceChanged, as ShellKeys does with its names.
    if (!present_)
        return;
    QDBusMessage message
        = QDBusMessage::createMethodCall(QString::fromLatin1(service), path, interfaceName, method);
    message.setArguments(arguments);
    // The watcher is a child of this object and deletes itself once finished, so nothing has to
    // wait for the reply.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() != QDBusMessage::ErrorMessage || failures_.contains(method))
            return;
        failures_.insert(method);
        Log::write(QStringLiteral("the GNOME Shell extension refused %1: %2").arg(method, reply.errorMessage()));
    });
}

void ShellExtension::setBadges(const QVariantMap& settings, const QList<QVariantMap>& badges)
{
    // Wrapped as the registered list type, so it goes out as aa{sv}.
    call(QStringLiteral("SetBadges"), {settings, QVariant::fromValue(badges)});
}

void ShellExtension::showCards(const QList<QVariantMap>& cards, const QVariantMap& options)
{
    call(QStringLiteral("ShowCards"), {QVariant::fromValue(cards), options});
}

void ShellExtension::hideCards()
{
    call(QStringLiteral("HideCards"), {});
}

void ShellExtension::setMenu(const QByteArray& layout)
{
    call(QStringLiteral("SetMenu"), {QString::fromUtf8(layout)});
}

void ShellExtension::openMenu()
{
    call(QStringLiteral("OpenMenu"), {});
}

void ShellExtension::setHotKeys(const QStringList& names)
{
    call(QStringLiteral("SetHotKeys"), {names});
}

} // namespace vantora
