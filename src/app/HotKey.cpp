/*
 * Connects system-wide key combinations to callbacks through the GlobalKeys service. Each
 * registration gets an id, and the maps for refs, callbacks, grants and refusals are all keyed by
 * it. The service's answers arrive in answered(), which updates that state, logs what matters and
 * tells the caller. Presses arrive through one shared handler in pressed(), which runs a callback
 * only while its id is granted.
 */
#include "app/HotKey.h"

#include "base/Log.h"
#include "platform/GlobalKeys.h"

#include <QKeySequence>
#include <QTimer>

#include <array>

namespace vantora {

namespace {

// Virtual key codes of the US layout's letter and digit keys.
constexpr std::array<std::pair<std::uint32_t, Qt::Key>, 36> keyCodes{{
    {0x00, Qt::Key_A}, {0x0B, Qt::Key_B}, {0x08, Qt::Key_C}, {0x02, Qt::Key_D}, {0x0E, Qt::Key_E},
    {0x03, Qt::Key_F}, {0x05, Qt::Key_G}, {0x04, Qt::Key_H}, {0x22, Qt::Key_I}, {0x26, Qt::Key_J},
    {0x28, Qt::Key_K}, {0x25, Qt::Key_L}, {0x2E, Qt::Key_M}, {0x2D, Qt::Key_N}, {0x1F, Qt::Key_O},
    {0x23, Qt::Key_P}, {0x0C, Qt::Key_Q}, {0x0F, Qt::Key_R}, {0x01, Qt::Key_S}, {0x11, Qt::Key_T},
    {0x20, Qt::Key_U}, {0x09, Qt::Key_V}, {0x0D, Qt::Key_W}, {0x07, Qt::Key_X}, {0x10, Qt::Key_Y},
    {0x06, Qt::Key_Z}, {0x1D, Qt::Key_0}, {0x12, Qt::Key_1}, {0x13, Qt::Key_2}, {0x14, Qt::Key_3},
    {0x15, Qt::Key_4}, {0x17, Qt::Key_5}, {0x16, Qt::Key_6}, {0x1A, Qt::Key_7}, {0x1C, Qt::Key_8},
    {0x19, Qt::Key_9},
}};

} // namespace

HotKey::HotKey(GlobalKeys& keys, QObject* parent)
    : QObject(parent)
    , keys_(keys)
{
}

// Every grab has a ref here whatever its answer was, so refused and waiting ones are released as
// well. The shared handler goes last, once no grab needs it.
HotKey::~HotKey()
{
    for (const auto& [id, ref] : refs_)
        keys_.release(ref);
    if (handlerInstalled_)
        keys_.removeHandler();
}

// Key code 0x22 with the mask 0x1900 (command, option and control) becomes Ctrl+Alt+Meta+I. Mask
// bits other than the four known ones are ignored.
std::optional<QKeyCombination> HotKey::translate(std::uint32_t keyCode, std::uint32_t modifiers)
{
    const auto* entry = std::find_if(keyCodes.begin(), keyCodes.end(),
                                     [keyCode](const auto& pair) { return pair.first == keyCode; });
    if (entry == keyCodes.end())
        return std::nullopt;

    // Command is the Super key on Linux desktops (Qt calls it Meta).
    Qt::KeyboardModifiers qt;
    if (modifiers & cmdKey)
        qt |= Qt::MetaModifier;
    if (modifiers & shiftKey)
        qt |= Qt::ShiftModifier;
    if (modifiers & optionKey)
        qt |= Qt::AltModifier;
    if (modifiers & controlKey)
        qt |= Qt::ControlModifier;
    return QKeyCombination(qt, entry->second);
}

void HotKey::registerKey(std::uint32_t keyCode, std::uint32_t modifiers, std::function<void()> onFire,
                         Answered answered)
{
    // Comes before the grab, so that a press finds the handler in place.
    installHandlerIfNeeded();

    const std::uint32_t id = nextID_++;
    const auto combination = translate(keyCode, modifiers);
    // The failure is told from a timer, so the caller hears of it only after registerKey() has
    // returned, as with the desktop's own answers. The id is used up but enters no map.
    if (!combination) {
        // An unknown key code is a failure of its own; 0 is not a status any
        // service returns for a refusal.
        QTimer::singleShot(0, this, [keyCode, answered = std::move(answered)] {
            Log::write(QStringLiteral("hotkey with the unknown key code %1 not set up; use the menu.").arg(keyCode));
            answered(Registration::failed);
        });
        return;
    }
    // Stored before the grab, so the callback is in place whatever the service does with the id.
    handlers_.emplace(id, std::move(onFire));
    refs_.emplace(id, keys_.grab(*combination, id,
                                 [this, id, combination = *combination,
                                  answered = std::move(answered)](GlobalKeys::Answer answer) {
                                     // Inside the lambda a plain answered is the caller's
                                     // callback, hence this-> for the method. The callback is
                                     // kept, not moved on, because the desktop may answer more
                                     // than once.
                                     this->answered(id, combination, answer, answered);
                                 }));
}

QString HotKey::nameOf(QKeyCombination combination)
{
    // In the order the menu and Linux desktops use; Qt's text puts Meta first.
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString name;
    for (const auto& [modifier, text] : {std::pair{Qt::ControlModifier, "Ctrl+"}, std::pair{Qt::AltModifier, "Alt+"},
                                         std::pair{Qt::ShiftModifier, "Shift+"}, std::pair{Qt::MetaModifier, "Super+"}}) {
        if (modifiers & modifier)
            name += QLatin1String(text);
    }
    return name + QKeySequence(combination.key()).toString(QKeySequence::PortableText);
}

void HotKey::answered(std::uint32_t id, QKeyCombination combination, GlobalKeys::Answer answer, const Answered& tell)
{
    using Kind = GlobalKeys::Answer::Kind;
    // Read before the branches below change the set.
    const bool wasRefused = refused_.count(id) > 0;
    // Waiting counts as not granted too, so presses stop until a grant comes.
    granted_[id] = answer.kind == Kind::granted;
    const QString name = nameOf(combination);
    const QString key = answer.key.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(answer.key);
    if (answer.kind == Kind::taken) {
        Log::write(QStringLiteral("hotkey %1%2 is held by another program; use the menu until it lets go.").arg(name, key));
        refused_.insert(id);
    } else if (answer.kind == Kind::failed) {
        Log::write(QStringLiteral("hotkey %1%2 could not be set up (status=%3); use the menu.")
                       .arg(name, key)
                       .arg(answer.status));
        refused_.insert(id);
    } else if (answer.kind == Kind::granted && wasRefused) {
        // Said only after a refusal: a first grant is silent, while taken followed by granted logs
        // both lines. A waiting answer in between leaves the refusal on record.
        Log::write(QStringLiteral("hotkey %1%2 is Vantora's again.").arg(name, key));
        refused_.erase(id);
    }
    // The caller is told last, so a callback that asks registeredIds() already sees the new state.
    switch (answer.kind) {
    case Kind::granted:
        return tell(Registration::registered);
    case Kind::waiting:
        return tell(Registration::waiting);
    case Kind::taken:
        return tell(Registration::taken);
    case Kind::failed:
        return tell(Registration::failed);
    }
}

std::vector<std::uint32_t> HotKey::registeredIds() const
{
    std::vector<std::uint32_t> ids;
    // The map also holds ids whose last answer was no grant; its key order makes the result
    // ascending.
    for (const auto& [id, granted] : granted_) {
        if (granted)
            ids.push_back(id);
    }
    return ids;
}

void HotKey::installHandlerIfNeeded()
{
    if (handlerInstalled_)
        return;
    // Keeps the service's own result: after a failure the next registerKey() tries again, and the
    // destructor removes only a handler that was installed.
    handlerInstalled_ = keys_.installHandler([this](std::uint32_t id) { pressed(id); });
}

void HotKey::pressed(std::uint32_t id)
{
    const auto handler = handlers_.find(id);
    // A known id that has had no answer yet gets a false entry from granted_[id], so its press is
    // dropped as well.
    if (handler == handlers_.end() || !granted_[id])
        return;
    // Run after the event dispatch has returned, so the callback may open
    // menus, windows or animations freely.
    QTimer::singleShot(0, this, handler->second);
}

} // namespace vantora
