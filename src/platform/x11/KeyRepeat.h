#pragma once

#include <cstdint>
#include <map>

namespace vantora {

// Tells the first press of a held key from the presses its auto-repeat
// makes, from the key events' codes and server times alone. Classic X
// auto-repeat sends a release and a press with the same time for every
// repeat; with XKB's detectable auto-repeat a client gets the presses only.
class KeyRepeat
{
public:
    // detectable: the connection gets repeats as presses alone. repeatLimit:
    // the longest gap, in server milliseconds, that can separate a press from
    // its next repeat.
    void setMode(bool detectable, std::uint32_t repeatLimit);

    // True for a press that starts a hold, false for a repeat.
    bool press(std::uint8_t keycode, std::uint32_t time);
    void release(std::uint8_t keycode, std::uint32_t time);

private:
    struct Key
    {
        bool down = false;
        std::uint32_t time = 0; // of the last press or release
    };

    bool detectable_ = false;
    std::uint32_t repeatLimit_ = 0;
    std::map<std::uint8_t, Key> keys_;
};

} // namespace vantora
