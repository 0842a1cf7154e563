/*
 * Makes the running copy reachable over the session bus. The static functions need no instance:
 * claim() takes the bus name, isClaimed() looks it up and call() sends a method to its holder. An
 * instance is the receiving side: once exportOn() has registered it, incoming calls reach the
 * slots, which hand them to the delegate. The delegate's badgesShownChanged goes back out through
 * announce() as a property change on the same bus.
 */
#include "app/RemoteControl.h"

#include "app/AppDelegate.h"
#include "base/Log.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace vantora {

namespace {

using namespace std::chrono_literals;

// A copy that has just taken the name may not have put its interface on the
// bus yet; the caller tries again for a short while.
bool notReadyYet(const QDBusError& error)
{
    return error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownInterface
        || error.type() == QDBusError::UnknownMethod;
}

} // namespace

RemoteControl::Claim RemoteControl::claim(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface())
        return Claim::noBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::noBus;
    // Without queueing, a name held by another copy comes back as not registered, which is read as
    // taken.
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::owned : Claim::taken;
}

bool RemoteControl::isClaimed(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QString::fromLatin1(serviceName));
    return reply.isValid() && reply.value();
}

bool RemoteControl::call(QDBusConnection bus, const QString& method)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QDBusMessage request = QDBusMessage::createMethodCall(
            QString::fromLatin1(serviceName), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), method);
        // Blocks the thread for up to 5 seconds; a last try begun just under the 3-second limit
        // can stretch the whole call to about 8.
        const QDBusMessage reply = bus.call(request, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        const QDBusError error(reply);
        // Only the three not-ready errors are tried again, 50 ms apart. A name nobody holds or a
        // call that timed out ends the loop at once. A misspelt method looks like one not ready,
        // so it fails only after 3 seconds.
        if (!notReadyYet(error) || waited.elapsed() > 3000) {
            Log::write(QStringLiteral("could not reach the running copy: %1").arg(error.message()));
            return false;
        }
        QThread::msleep(50);
    }
}

// No connection is opened under the name "none", so bus_ counts as disconnected and announce()
// stays silent until exportOn() replaces it.
RemoteControl::RemoteControl(AppDelegate& delegate, QObject* parent)
    : QObject(parent)
    , delegate_(delegate)
    , bus_(QStringLiteral("none"))
{
    connect(&delegate_, &AppDelegate::badgesShownChanged, this, &RemoteControl::announce);
}

bool RemoteControl::exportOn(QDBusConnection bus)
{
    bus_ = bus;
    // Only the public slots and the one property are exported: nothing on the
    // bus takes an argument.
    return bus_.registerObject(QString::fromLatin1(objectPath), this,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
}

bool RemoteControl::badgesShown() const
{
    return delegate_.badgesShown();
}

void RemoteControl::Identify()
{
    delegate_.identify();
}

void RemoteControl::ShowBadges()
{
    delegate_.setBadgesShown(true);
}

void RemoteControl::HideBadges()
{
    delegate_.setBadgesShown(false);
}

void RemoteControl::ToggleBadges()
{
    delegate_.setBadgesShown(!delegate_.badgesShown());
}

void RemoteControl::ShowMenu()
{
    delegate_.popUpMenu();
}

void RemoteControl::Quit()
{
    // After this call's reply has gone out.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// QtDBus does not send PropertiesChanged for exported properties by itself, so the signal is built
// by hand.
void RemoteControl::announce(bool shown)
{
    if (!bus_.isConnected())
        return;
    QDBusMessage changed = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    // In the order the standard signal has: interface, changed values, invalidated names. The last
    // is empty because the new value travels along. The key has to match the Q_PROPERTY name.
    changed << QString::fromLatin1(interfaceName) << QVariantMap{{QStringLiteral("BadgesShown"), shown}}
            << QStringList();
    bus_.send(changed);
}

} // namespace vantora
