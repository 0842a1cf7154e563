/*
 * Replays timed key events through the repeat detector and writes its verdict on each press as one
 * character, so a whole sequence is compared as a short string. The detector works in one of two
 * modes, and a second press without a release means opposite things in them: a repeat when
 * detectable, a new hold when classic.
 */
#include "platform/x11/KeyRepeat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantora {
namespace {

constexpr std::uint8_t keyI = 31;
constexpr std::uint8_t keyQ = 24;
// The server's usual repeat delay and a second of slack.
constexpr std::uint32_t limit = 1660;

struct Event
{
    char kind; // 'P'ress or 'R'elease
    std::uint8_t key;
    // The server's 32-bit clock, which wraps: from 0xffffff00 to 0x10 is 272 ticks forward.
    std::uint32_t time;
};

// For each press, "+" when it starts a hold and "." for a repeat.
std::string presses(KeyRepeat& repeat, const std::vector<Event>& events)
{
    // Releases add no character, so the string is as long as the number of presses, not of events.
    std::string result;
    for (const Event& e : events) {
        if (e.kind == 'P')
            result += repeat.press(e.key, e.time) ? '+' : '.';
        else
            repeat.release(e.key, e.time);
    }
    return result;
}

TEST(KeyRepeat, TellsPressesFromRepeatsInBothFormsAndNeverStaysHeld)
{
    // In the first case the releases at 760 and 800 share their time with a press, so those
    // presses are repeats; the release at 820 has no such partner, so the press at 1500 starts a
    // hold. The limit counts from the latest press, not from the start of the hold: 760 is
    // followed by a press 1661 later, one more than allowed.
    const struct
    {
        const char* label;
        bool detectable;
        std::vector<Event> events;
        std::string expected;
    } cases[] = {
        {"classic: each repeat a release and a press at one time, then a new press",
         false,
         {{'P', keyI, 100}, {'R', keyI, 760}, {'P', keyI, 760}, {'R', keyI, 800}, {'P', keyI, 800}, {'R', keyI, 820},
          {'P', keyI, 1500}},
         "+..+"},
        {"detectable: repeats are presses alone, then a new press",
         true,
         {{'P', keyI, 100}, {'P', keyI, 760}, {'P', keyI, 800}, {'R', keyI, 820}, {'P', keyI, 1500}},
         "+..+"},
        {"a quick new press after a real release",
         true,
         {{'P', keyI, 100}, {'R', keyI, 150}, {'P', keyI, 151}},
         "++"},
        {"classic: a press after a press is a release that went astray",
         false,
         {{'P', keyI, 100}, {'P', keyI, 300}},
         "++"},
        {"detectable: a press long after the last one is a release that went astray",
         true,
         {{'P', keyI, 100}, {'P', keyI, 760}, {'P', keyI, 760 + limit + 1}},
         "+.+"},
        {"detectable: a repeat across the wrap of the server's clock",
         true,
         {{'P', keyI, 0xffffff00}, {'P', keyI, 0x10}},
         "+."},
        {"one key's hold leaves the other's presses alone",
         false,
         {{'P', keyI, 100}, {'P', keyQ, 200}, {'R', keyI, 760}, {'P', keyI, 760}, {'R', keyQ, 900}, {'P', keyQ, 1200}},
         "++.+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh detector for each case, so no key stays held from the one before.
        KeyRepeat repeat;
        repeat.setMode(c.detectable, limit);
        EXPECT_EQ(presses(repeat, c.events), c.expected);
    }
}

} // namespace
} // namespace vantora
