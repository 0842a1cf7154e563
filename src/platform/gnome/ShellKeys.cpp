/*
 * Routes each grab either to the Shell extension, as a binding name, or to the fallback, as a key
 * combination. The map of grabs is the one record of what is wanted; sendHeld builds the
 * extension's whole list from it, and presenceChanged moves every grab across when the extension
 * comes or goes. Answers and presses return by name and are matched back to grabs through
 * bindingName.
 */
#include "platform/gnome/ShellKeys.h"

#include "base/Log.h"
#include "platform/gnome/ShellExtension.h"

namespace vantora {

namespace {

constexpr Qt::KeyboardModifiers controlAltSuper = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

GlobalKeys::Answer answerOf(const QString& state, const QString& detail)
{
    GlobalKeys::Answer answer;
    answer.key = detail;
    // A state other than the two known words counts as failed.
    if (state == QLatin1String("granted"))
        answer.kind = GlobalKeys::Answer::Kind::granted;
    else if (state == QLatin1String("taken"))
        answer.kind = GlobalKeys::Answer::Kind::taken;
    else
        answer.kind = GlobalKeys::Answer::Kind::failed;
    return answer;
}

} // namespace

ShellKeys::ShellKeys(ShellExtension& extension, GlobalKeys* fallback, QObject* parent)
    : QObject(parent)
    , extension_(extension)
    , fallback_(fallback)
{
    send_.setSingleShot(true);
    // A zero interval fires once the event loop is reached again. Three grabs in one turn restart
    // the same timer and lead to one SetHotKeys call.
    send_.setInterval(0);
    connect(&send_, &QTimer::timeout, this, &ShellKeys::sendHeld);
    connect(&extension_, &ShellExtension::presenceChanged, this, &ShellKeys::presenceChanged);
    connect(&extension_, &ShellExtension::hotKeyState, this, &ShellKeys::answered);
    connect(&extension_, &ShellExtension::hotKeyPressed, this, &ShellKeys::pressed);
}

ShellKeys::~ShellKeys()
{
    // The fallback is not owned here and would go on holding these keys after this object is gone.
    for (auto& [ref, grab] : grabs_) {
        if (grab.fallbackRef && fallback_)
            fallback_->release(*grab.fallbackRef);
    }
}

std::optional<QString> ShellKeys::bindingName(QKeyCombination combination)
{
    if (combination.keyboardModifiers() != controlAltSuper)
        return std::nullopt;
    switch (combination.key()) {
    case Qt::Key_I:
        return QStringLiteral("identify-displays");
    case Qt::Key_Q:
        return QStringLiteral("quit");
    default:
        return std::nullopt;
    }
}

bool ShellKeys::installHandler(Handler handler)
{
    handler_ = std::move(handler);
    // Passed as a copy, since pressed() needs the handler for keys that come from the extension.
    if (fallback_)
        fallback_->installHandler(handler_);
    return true;
}

void ShellKeys::removeHandler()
{
    handler_ = nullptr;
    if (fallback_)
        fallback_->removeHandler();
}

GlobalKeys::Ref ShellKeys::grab(QKeyCombination combination, std::uint32_t id, Answered answered)
{
    const Ref ref = nextRef_++;
    Grab& grab = grabs_[ref];
    grab.combination = combination;
    grab.id = id;
    grab.answered = std::move(answered);
    // The extension's answer arrives later through answered(); the fallback is handed the callback
    // and answers it itself.
    if (extension_.present())
        send_.start();
    else
        grabOnFallback(grab);
    return ref;
}

void ShellKeys::release(Ref ref)
{
    const auto found = grabs_.find(ref);
    if (found == grabs_.end())
        return;
    if (found->second.fallbackRef && fallback_)
        fallback_->release(*found->second.fallbackRef);
    grabs_.erase(found);
    if (extension_.present())
        send_.start();
}

void ShellKeys::grabOnFallback(Grab& grab)
{
    if (fallback_) {
        grab.fallbackRef = fallback_->grab(grab.combination, grab.id, grab.answered);
        return;
    }
    // Always in a later turn, as the contract says.
    QTimer::singleShot(0, this, [answered = grab.answered] {
        answered({GlobalKeys::Answer::Kind::failed, 0, QStringLiteral("no GNOME Shell extension")});
    });
}

void ShellKeys::presenceChanged()
{
    if (extension_.present()) {
        // The fallback lets go before the names are sent, so one key is not held both ways. The
        // ref is then cleared, so a later release() does not hand it back a second time.
        for (auto& [ref, grab] : grabs_) {
            if (grab.fallbackRef && fallback_)
                fallback_->release(*grab.fallbackRef);
            grab.fallbackRef.reset();
        }
        send_.start();
        return;
    }
    for (auto& [ref, grab] : grabs_)
        grabOnFallback(grab);
}

void ShellKeys::sendHeld()
{
    // The extension may have gone between the timer's start and its firing; presenceChanged has
    // then already moved the grabs to the fallback.
    if (!extension_.present())
        return;
    QStringList names;
    for (const auto& [ref, grab] : grabs_) {
        if (const auto name = bindingName(grab.combination)) {
            // Two grabs of one combination send its name once; answered() later calls both of
            // them.
            if (!names.contains(*name))
                names.append(*name);
        } else {
            QTimer::singleShot(0, this, [answered = grab.answered] {
                answered({GlobalKeys::Answer::Kind::failed, 0, QStringLiteral("no such binding in GNOME Shell")});
            });
        }
    }
    extension_.setHotKeys(names);
}

void ShellKeys::answered(const QString& name, const QString& state, const QString& detail)
{
    if (state != QLatin1String("granted"))
        Log::write(QStringLiteral("the GNOME Shell key binding %1 is %2: %3").arg(name, state, detail));
    // The callback may release grabs: walk a copy.
    std::vector<Answered> callbacks;
    for (const auto& [ref, grab] : grabs_) {
        if (bindingName(grab.combination) == name)
            callbacks.push_back(grab.answered);
    }
    // The callbacks are run from the copy, so an erased grab cannot invalidate the iteration.
    for (const Answered& callback : callbacks)
        callback(answerOf(state, detail));
}

void ShellKeys::pressed(const QString& name)
{
    if (!handler_)
        return;
    for (const auto& [ref, grab] : grabs_) {
        // The map is ordered by ref, so among grabs of the same name the oldest gets the press.
        // Returning at once also keeps the loop off an iterator the handler may have erased.
        if (bindingName(grab.combination) == name) {
            handler_(grab.id);
            return;
        }
    }
}

} // namespace vantora
