// sway's configuration as get_config hands it over, searched for a hot key's
// binding: the input's first byte holds the modifiers (Shift, Ctrl, Alt,
// Super from the lowest bit), the second the letter or digit, the rest is
// the configuration's text.
#include "Check.h"

#include "platform/wayland/SwayBindings.h"

using namespace vantora;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Reader input(data, size);
    static constexpr Qt::KeyboardModifier modifiers[]
        = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier};
    const auto bits = input.take<std::uint8_t>();
    Qt::KeyboardModifiers held;
    for (int i = 0; i < 4; ++i) {
        if (bits & (1 << i))
            held |= modifiers[i];
    }
    const int letterOrDigit = input.take<std::uint8_t>() % 36;
    const Qt::Key key
        = letterOrDigit < 26 ? Qt::Key(Qt::Key_A + letterOrDigit) : Qt::Key(Qt::Key_0 + letterOrDigit - 26);
    const QKeyCombination combination(held, key);

    const std::optional<QString> keys = SwayBindings::keysOf(combination);
    check(keys.has_value(), "letters and digits have sway names");
    SwayBindings::configBinds(QString::fromUtf8(input.rest()), combination);
    check(SwayBindings::configBinds(QStringLiteral("bindsym %1 exec true").arg(*keys), combination),
          "the program's own spelling of a combination is read back");
    return 0;
}
