#pragma once

#include "base/Expected.h"

#include <QKeyCombination>

#include <cstdint>
#include <functional>

namespace vantora {

// A desktop service for system-wide key combinations: grabs a combination so
// its presses reach the program whichever application is in front.
class GlobalKeys
{
public:
    // The service's handle of one grab.
    using Ref = std::uint32_t;
    // Why a grab was refused: the service's status code (on X11 the protocol
    // error), and whether it says that another program holds the combination.
    struct Refusal
    {
        int status = 0;
        bool taken = false;
    };
    // Called with the caller's id for each press of a grabbed combination
    // (once while it is held: auto-repeat makes no new presses), from inside
    // the window-system event dispatch.
    using Handler = std::function<void(std::uint32_t id)>;

    virtual ~GlobalKeys() = default;

    // Returns false when the handler could not be installed.
    virtual bool installHandler(Handler handler) = 0;
    virtual void removeHandler() = 0;

    // Grabs the combination, whose presses are then reported with id.
    virtual Expected<Ref, Refusal> grab(QKeyCombination combination, std::uint32_t id) = 0;
    virtual void release(Ref ref) = 0;
};

} // namespace vantora
