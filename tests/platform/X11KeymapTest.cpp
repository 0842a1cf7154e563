/*
 * Checks that usKeyName names the US key of a Latin letter or digit and gives nothing for the
 * other characters tried.
 */
#include "platform/x11/X11Keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace vantora {
namespace {

TEST(X11Keymap, NamesTheUsKeyOfALetterOrDigit)
{
    // The number is the place in the row: i is eighth from q, so AD08.
    const struct
    {
        char character;
        const char* name;
    } cases[] = {{'q', "AD01"}, {'i', "AD08"}, {'p', "AD10"}, {'a', "AC01"}, {'l', "AC09"},
                 {'z', "AB01"}, {'m', "AB07"}, {'1', "AE01"}, {'9', "AE09"}, {'0', "AE10"}};
    for (const auto& c : cases)
        EXPECT_EQ(X11Keymap::usKeyName(std::uint32_t(c.character)), std::string(c.name)) << c.character;
    EXPECT_FALSE(X11Keymap::usKeyName(0x6c8)) << "Cyrillic_sha is no Latin letter";
    EXPECT_FALSE(X11Keymap::usKeyName(std::uint32_t(';')));
}

} // namespace
} // namespace vantora
