/*
 * Registers key combinations as KGlobalAccel actions over D-Bus and leads presses back to one
 * handler. grab() files each request under a new Ref and sends three calls, and the reply to the
 * last reaches the caller through answer() as granted, taken or failed. Presses arrive as a signal
 * naming the action, which pressed() matches against grabs_ to find the caller's id. Releasing an
 * action's last grab sets it inactive but leaves it registered.
 */
#include "platform/wayland/KGlobalAccelKeys.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeySequence>

#include <algorithm>

namespace vantora {

namespace {

const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString path = QStringLiteral("/kglobalaccel");
const QString interface = QStringLiteral("org.kde.KGlobalAccel");
const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");

// KGlobalAccel's SetShortcutFlag values.
constexpr uint setPresent = 2;
constexpr uint isDefault = 8;

QDBusMessage callOf(const QString& method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

KGlobalAccelKeys::KGlobalAccelKeys(QDBusConnection bus, std::vector<Action> actions, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , actions_(std::move(actions))
{
}

KGlobalAccelKeys::~KGlobalAccelKeys()
{
    // Each release() erases the entry it is given, which would break a range loop; taking the
    // first entry each time does not. Each action may hold the destructor up for as long as the
    // blocking call there waits.
    while (!grabs_.empty())
        release(grabs_.begin()->first);
    removeHandler();
}

QString KGlobalAccelKeys::componentUnique()
{
    return QStringLiteral("vantora");
}

bool KGlobalAccelKeys::installHandler(Handler handler)
{
    // A second call replaces the handler and keeps the existing subscription. If subscribing
    // fails, the result is false and another call tries again.
    handler_ = std::move(handler);
    listen(true);
    return listening_;
}

void KGlobalAccelKeys::removeHandler()
{
    listen(false);
    handler_ = nullptr;
}

void KGlobalAccelKeys::listen(bool on)
{
    // Makes repeated calls harmless, such as removeHandler() called by the program and once more
    // by the destructor.
    if (on == listening_)
        return;
    const QString component = QStringLiteral("/component/") + componentUnique();
    if (on) {
        // The slot is found by its text at run time, so this signature must change together with
        // the declaration of pressed(), as must the one in the disconnect below.
        listening_ = bus_.connect(service, component, componentInterface, QStringLiteral("globalShortcutPressed"),
                                  this, SLOT(pressed(QString, QString, qlonglong)));
    } else {
        bus_.disconnect(service, component, componentInterface, QStringLiteral("globalShortcutPressed"), this,
                        SLOT(pressed(QString, QString, qlonglong)));
        listening_ = false;
    }
}

KGlobalAccelKeys::Action KGlobalAccelKeys::actionFor(QKeyCombination combination) const
{
    const auto known = std::find_if(actions_.begin(), actions_.end(),
                                    [&](const Action& action) { return action.combination == combination; });
    if (known != actions_.end())
        return *known;
    // Portable text does not vary with language, so an unlisted combination such as Ctrl+Shift+A
    // keeps the same action name from run to run, and with it the user's binding.
    const QString name = QKeySequence(combination).toString(QKeySequence::PortableText);
    return {combination, name, name};
}

QStringList KGlobalAccelKeys::actionId(const Action& action) const
{
    // KGlobalAccel's order: component, action, then their names for people.
    return {componentUnique(), action.unique, QStringLiteral("Vantora"), action.friendly};
}

GlobalKeys::Ref KGlobalAccelKeys::grab(QKeyCombination combination, std::uint32_t id, Answered answered)
{
    const Action action = actionFor(combination);
    const Ref ref = nextRef_++;
    // Filed before anything is sent, so the reply finds its entry. Refs count upwards and are not
    // handed out again after a release, so a late reply cannot reach a newer grab.
    grabs_.emplace(ref, Grab{id, action.unique, std::move(answered)});

    // One connection's calls arrive in order, so only the last is waited for:
    // it fails too where an earlier one did.
    bus_.send(callOf(QStringLiteral("doRegister")) << actionId(action));
    setDefault(ref, action, combination.toCombined());
    return ref;
}

// Sends the same keys twice: first flagged as the action's default, with no reply awaited, then as
// the keys to use. Only the second reply tells which keys the action really has.
void KGlobalAccelKeys::setDefault(Ref ref, const Action& action, int keys)
{
    const QVariant keyList = QVariant::fromValue(QList<int>{keys});
    bus_.send(callOf(QStringLiteral("setShortcut")) << actionId(action) << keyList << isDefault);
    // Without NoAutoloading an action the user has bound keeps that binding,
    // and only an action new to KGlobalAccel takes the keys given here.
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(callOf(QStringLiteral("setShortcut")) << actionId(action) << keyList << setPresent), this);
    // The watcher is a child of this object and the lambda is bound to it, so nothing runs once
    // the object is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ref](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QList<int>> reply = *done;
        if (reply.isError()) {
            answer(ref, {Answer::Kind::failed, int(reply.error().type())});
            return;
        }
        // KGlobalAccel leaves out a key another component holds.
        const QList<int> set = reply.value();
        // An empty list or {0} counts as taken, while one nonzero key is enough for granted.
        // Granted may thus stand for a binding the user chose, not for the combination passed to
        // grab().
        const bool any = std::any_of(set.begin(), set.end(), [](int key) { return key != 0; });
        answer(ref, {any ? Answer::Kind::granted : Answer::Kind::taken, 0});
    });
}

void KGlobalAccelKeys::answer(Ref ref, Answer answer)
{
    // The entry is missing if the grab was released before its reply came; the reply is then
    // dropped.
    const auto it = grabs_.find(ref);
    if (it != grabs_.end() && it->second.answered)
        it->second.answered(answer);
}

void KGlobalAccelKeys::release(Ref ref)
{
    const auto it = grabs_.find(ref);
    if (it == grabs_.end())
        return;
    // Copied out because the name lives in the entry erased next.
    const QString action = it->second.action;
    grabs_.erase(it);
    // Two grabs of one combination share an action. Setting it inactive at the first release would
    // silence the second, so only the last one goes on to the bus.
    const bool stillGrabbed = std::any_of(grabs_.begin(), grabs_.end(),
                                          [&](const auto& entry) { return entry.second.action == action; });
    if (stillGrabbed)
        return;
    // Frees the keys for other programs while keeping the action and the
    // user's binding of it; waited for, so it is done before the program
    // ends.
    const auto known = std::find_if(actions_.begin(), actions_.end(),
                                    [&](const Action& candidate) { return candidate.unique == action; });
    // An action that is not listed got its key text for both names in actionFor(), so reusing the
    // unique name rebuilds the id it was registered with. The combination stays empty because
    // actionId() does not read it.
    const QString friendly = known != actions_.end() ? known->friendly : action;
    bus_.call(callOf(QStringLiteral("setInactive")) << actionId({{}, action, friendly}), QDBus::Block, 2000);
}

void KGlobalAccelKeys::pressed(const QString& component, const QString& action, qlonglong)
{
    // Also covers a press delivered after the handler was removed or set to null.
    if (component != componentUnique() || !handler_)
        return;
    // The signal knows the action, not the Ref. If several grabs share it, the map's order picks
    // the lowest Ref, the earliest grab, and only its id is reported. Returning straight after the
    // call matters: the handler may release grabs, which could invalidate the loop's iterator.
    for (const auto& [ref, grab] : grabs_) {
        if (grab.action == action) {
            handler_(grab.id);
            return;
        }
    }
}

} // namespace vantora
