// The badge's frames against pictures of the same moments drawn the way the
// badge was drawn before it had a frame clock: every value rasterised afresh
// at every frame (tests/fixtures/badge-frames, made by stepping that
// drawing's animations 1 ms at a time and grabbing it at the moments named
// in the file names).
#include "display/LabelModel.h"
#include "presentation/FrameClock.h"
#include "presentation/LabelView.h"
#include "presentation/Theme.h"
#include "support/FreshDefaults.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vantora {
namespace {

struct Difference
{
    int largest = 0; // in any channel of any pixel, 0…255
    double mean = 0; // over every channel of every pixel
    int over = 0; // pixels that differ by more than a colour step shows
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    long long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            int worst = 0;
            for (const int shift : {0, 8, 16, 24}) {
                const int delta = std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff));
                sum += delta;
                worst = std::max(worst, delta);
            }
            d.largest = std::max(d.largest, worst);
            d.over += worst > 24;
        }
    }
    d.mean = double(sum) / (4.0 * a.width() * a.height());
    return d;
}

class BadgeFramesTest : public testing::Test
{
protected:
    using Change = std::function<void(LabelModel&)>;

    void SetUp() override { theme.setActive(QColor(40, 200, 60)); }

    // Plays the changes on a badge at rest, comparing a frame at each moment
    // of the capture with the picture of that moment.
    void play(const char* name, bool compact, const Change& start, const std::map<int, Change>& changes,
              const std::vector<int>& moments)
    {
        LabelModel model{QStringLiteral("Main · #0001 · 1920×1080")};
        start(model);
        double now = 0;
        FrameClock clock([&now] { return now; });
        LabelView view{model, theme, clock, compact};
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const int end = std::max(moments.back(), changes.rbegin()->first);
        for (int t = 0; t <= end; ++t) {
            now = t;
            if (const auto it = changes.find(t); it != changes.end())
                it->second(model);
            clock.tick();
            if (std::find(moments.begin(), moments.end(), t) == moments.end())
                continue;
            const QString file = QStringLiteral(VANTORA_TEST_FIXTURES "/badge-frames/%1-%2.png")
                                     .arg(QLatin1String(name))
                                     .arg(t, 3, 10, QLatin1Char('0'));
            const QImage expected = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_FALSE(expected.isNull()) << file.toStdString();
            QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::transparent);
            view.render(&frame);
            ASSERT_EQ(frame.size(), expected.size()) << name << " at " << t << " ms";
            // Within what the eye can tell apart on a moving badge: a few
            // edge pixels of the arrow or the bar a fraction of a pixel off,
            // the pill's colour mid-fade off by less than a step of a
            // sixteenth of the fade.
            const Difference d = compare(frame, expected);
            EXPECT_LE(d.over, 4) << name << " at " << t << " ms";
            EXPECT_LE(d.largest, 64) << name << " at " << t << " ms";
            EXPECT_LT(d.mean, 3.0) << name << " at " << t << " ms";
        }
    }

    static std::vector<int> crossingMoments()
    {
        std::vector<int> moments;
        for (const int t : {0, 17, 33, 50, 67, 83, 100, 117, 133, 150, 167})
            moments.push_back(t);
        for (const int t : {0, 17, 33, 50, 67, 83, 100, 117, 133, 150, 167})
            moments.push_back(300 + t);
        return moments;
    }

    static std::map<int, Change> crossing()
    {
        return {
            {0, [](LabelModel& m) { m.update(true, std::nullopt, 0.0, std::nullopt); }},
            {300, [](LabelModel& m) { m.update(false, QStringLiteral("Right"), 0.55, 2.8); }},
        };
    }

    static void beforeCrossing(LabelModel& m) { m.update(false, QStringLiteral("Left"), 0.4, -0.3); }

    Theme theme{test::defaults()};
};

TEST_F(BadgeFramesTest, ACrossingLooksAsItDid)
{
    play("crossing", false, beforeCrossing, crossing(), crossingMoments());
    play("compact-crossing", true, beforeCrossing, crossing(), crossingMoments());
}

TEST_F(BadgeFramesTest, ASlowSweepLooksAsItDid)
{
    // The pointer moving a little at 60 samples a second.
    std::map<int, Change> sweep;
    for (int i = 0; i < 30; ++i)
        sweep[i * 16] = [i](LabelModel& m) { m.update(false, QStringLiteral("Left"), 0.30 + 0.004 * i, 1.0 + 0.012 * i); };
    std::vector<int> moments;
    for (int t = 0; t <= 560; t += 40)
        moments.push_back(t + 7);
    play("sweep", false, [](LabelModel& m) { m.update(false, QStringLiteral("Left"), 0.30, 1.0); }, sweep, moments);
}

} // namespace
} // namespace vantora
