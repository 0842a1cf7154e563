#include "platform/x11/KeyRepeat.h"

namespace vantora {

void KeyRepeat::setMode(bool detectable, std::uint32_t repeatLimit)
{
    detectable_ = detectable;
    repeatLimit_ = repeatLimit;
}

bool KeyRepeat::press(std::uint8_t keycode, std::uint32_t time)
{
    const auto [it, first] = keys_.try_emplace(keycode);
    Key& key = it->second;
    bool repeat = false;
    if (!first && !key.down) {
        // A classic repeat's release and press carry one time.
        repeat = key.time == time;
    } else if (!first) {
        // Pressed again without a release: a detectable repeat, unless the
        // gap is longer than any repeat's, or repeats always come with
        // releases here; then the release went astray (the key was released
        // while a grab moved, say) and this is a new press.
        repeat = detectable_ && time - key.time <= repeatLimit_;
    }
    key = {true, time};
    return !repeat;
}

void KeyRepeat::release(std::uint8_t keycode, std::uint32_t time)
{
    // Only keys pressed before: releases of every other key stay untracked.
    if (const auto it = keys_.find(keycode); it != keys_.end())
        it->second = {false, time};
}

} // namespace vantora
