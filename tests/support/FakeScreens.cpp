/*
 * Builds fake displays and lists of them. makeScreen() hands out shared ownership, so a test can
 * keep its display and go on changing it while a FakeScreenList holds the same one.
 */
#include "support/FakeScreens.h"

namespace vantora::test {

FakeScreen::FakeScreen(QString name, std::optional<std::uint32_t> displayNumber, Rect frame, DisplayNumbers numbers)
    : name_(std::move(name))
    , displayNumber_(displayNumber)
    , numbers_(numbers)
    , frame_(frame)
{
}

std::shared_ptr<FakeScreen> makeScreen(QString name, std::optional<std::uint32_t> displayNumber, Rect frame,
                                       DisplayNumbers numbers)
{
    return std::make_shared<FakeScreen>(std::move(name), displayNumber, frame, numbers);
}

FakeScreenList::FakeScreenList(std::vector<ScreenPtr> screens)
    : screens_(std::move(screens))
{
}

} // namespace vantora::test
