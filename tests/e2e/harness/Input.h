#pragma once

#include "Process.h"

#include <string>
#include <vector>

namespace vantora::e2e {

class VirtualDisplay;

// Synthetic pointer and keyboard input through xdotool (XTEST), which the
// server handles like real input.
class Input
{
public:
    explicit Input(const VirtualDisplay& display);

    void moveTo(int x, int y);
    void click(int x, int y, int button = 1);
    // Keys in xdotool's names, e.g. "ctrl+alt+super+i".
    void key(const std::string& keys);
    // Any xdotool command line; throws when it fails.
    void xdotool(const std::vector<std::string>& args);

private:
    Environment env_;
};

} // namespace vantora::e2e
