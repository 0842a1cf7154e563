#include "platform/Defaults.h"
#include "presentation/Settings.h"
#include "presentation/Theme.h"
#include "support/AlertWatcher.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vantora {
namespace {

class ThemeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::freshDefaults();
        Theme::shared().setWarnedThisPick(false);
    }
};

TEST_F(ThemeTest, ANewColourIsActiveAnnouncedAndStored)
{
    QSignalSpy changes(&Theme::shared(), &Theme::activeChanged);
    const QColor teal(48, 176, 199);
    Theme::shared().setActive(teal);

    EXPECT_EQ(Theme::shared().active(), teal);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(Settings::loadActiveColor().rgb(), teal.rgb());
}

TEST_F(ThemeTest, UnstorableColoursStayActiveAndWarnOncePerPick)
{
    test::AlertWatcher alerts;
    QSignalSpy changes(&Theme::shared(), &Theme::activeChanged);

    testing::internal::CaptureStderr();
    Theme::shared().setActive(QColor());
    Theme::shared().setActive(QColor());
    Theme::shared().setActive(QColor());
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(changes.size(), 3) << "every change reaches the badges";
    EXPECT_FALSE(Theme::shared().active().isValid());
    ASSERT_EQ(alerts.seen().size(), 1u);
    EXPECT_EQ(alerts.seen()[0].text, QStringLiteral("Colour not saved"));
    EXPECT_EQ(alerts.seen()[0].informativeText, Settings::ColourNotSaved{}.description());
    EXPECT_EQ(alerts.seen()[0].icon, int(QMessageBox::Warning));

    const std::string line = "Vantora: colour not saved: " + Settings::ColourNotSaved{}.description().toStdString() + "\n";
    EXPECT_EQ(log, line + line + line);

    // Opening the picker again lets the next failure warn again.
    Theme::shared().setWarnedThisPick(false);
    testing::internal::CaptureStderr();
    Theme::shared().setActive(QColor());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(alerts.seen().size(), 2u);
}

} // namespace
} // namespace vantora
