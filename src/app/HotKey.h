#pragma once

#include "platform/GlobalKeys.h"

#include <QKeyCombination>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace vantora {

// Registers system-wide key combinations and runs a callback, in a later turn
// of the event loop, for each press. Callers name keys by the virtual key codes
// of the US layout and modifiers by the classic modifier mask below; the
// registry translates them for the desktop's service. Registrations are only
// released all together, when the registry ends.
class HotKey : public QObject
{
    Q_OBJECT

public:
    // Modifier mask bits.
    static constexpr std::uint32_t cmdKey = 0x0100;
    static constexpr std::uint32_t shiftKey = 0x0200;
    static constexpr std::uint32_t optionKey = 0x0800;
    static constexpr std::uint32_t controlKey = 0x1000;

    // What became of a registration.
    enum class Registration {
        registered,
        waiting, // for the user's approval in the desktop's settings
        taken,   // another program holds the combination
        failed,  // the desktop could not set it up for another reason
    };
    using Answered = std::function<void(Registration)>;

    explicit HotKey(GlobalKeys& keys, QObject* parent = nullptr);
    ~HotKey() override;

    // The desktop answers later, in another turn of the event loop, and
    // again whenever its answer changes; a refusal comes with a log line.
    void registerKey(std::uint32_t keyCode, std::uint32_t modifiers, std::function<void()> onFire, Answered answered);

    // The desktop combination for a key code and modifier mask; absent for a
    // key code the registry does not know.
    static std::optional<QKeyCombination> translate(std::uint32_t keyCode, std::uint32_t modifiers);

    // The ids the desktop last granted, in ascending order.
    std::vector<std::uint32_t> registeredIds() const;

private:
    void installHandlerIfNeeded();
    void answered(std::uint32_t id, QKeyCombination combination, GlobalKeys::Answer answer, const Answered& tell);
    // As users read it on Linux: Ctrl+Alt+Super+I.
    static QString nameOf(QKeyCombination combination);
    void pressed(std::uint32_t id);

    GlobalKeys& keys_;
    std::map<std::uint32_t, std::uint32_t> refs_; // id to the service's ref
    std::map<std::uint32_t, bool> granted_;
    // Ids whose last answer was a refusal, so that a later grant is said.
    std::set<std::uint32_t> refused_;
    std::map<std::uint32_t, std::function<void()>> handlers_;
    bool handlerInstalled_ = false;
    std::uint32_t nextID_ = 1;
};

} // namespace vantora
