#pragma once

#include "XClient.h"

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace vantora::e2e {

// A plain window of the test's own, on a connection of its own, that keeps
// every button press it receives: something for a click to land on when it
// passes through the program's windows. Override-redirect, so it sits exactly
// where it is put; destroyed with the object.
class ProbeWindow
{
public:
    struct Press
    {
        int x = 0; // root coordinates
        int y = 0;
        int button = 0;
    };

    ProbeWindow(const std::string& display, Rect where, std::uint32_t background = 0x305070);
    ~ProbeWindow();

    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    std::uint32_t id() const { return window_; }
    // Directly below a sibling top-level window, so that window covers it.
    void stackBelow(std::uint32_t sibling);
    // Every press received so far.
    const std::vector<Press>& presses();

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::vector<Press> presses_;
};

} // namespace vantora::e2e
