/*
 * Renders badge views into images and reads pixels back to check the colours, glyphs, bar and text
 * for a given model and theme. LabelViewTest works with views that are never shown: they take each
 * model change at once, though the clock stands still. ShownLabelViewTest puts one view on screen,
 * where changes animate; there the test sets the time, ticks the clock, counts paint events and
 * compares the settled picture with a view made afresh. The pixel helpers rely on the fixed layout
 * constants, so a change to the badge's layout has to be carried over to them.
 */
#include "display/LabelModel.h"
#include "presentation/DistanceBar.h"
#include "presentation/FrameClock.h"
#include "presentation/LabelView.h"
#include "presentation/Theme.h"
#include "support/FreshDefaults.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vantora {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Where the full form puts things: 14 of padding, the 20 by 20 glyph frame
// centred over the 30-wide bar, the 29-high indicator centred in the 40.
const QRect fullGlyphFrame(19, 5, 20, 20);
// The bar spans x 14 to 43, and the glyph frame above it starts 5 further in. Centring 29 in 40
// gives 5.5, taken as 5.
const QRect fullIndicator(14, 5, 30, 29);
constexpr int barRow = 31;
// Left padding, bar, then the gap before the text.
constexpr int textLeft = 14 + 30 + 10;

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

int fullWidthFor(const QString& text, const QString& line = {})
{
    // An empty line measures 0, so the default argument means a badge with its label alone.
    const double widest = std::max(QFontMetricsF(font(13, QFont::DemiBold)).horizontalAdvance(text),
                                   QFontMetricsF(font(11, QFont::Medium)).horizontalAdvance(line));
    // 68 is the 54 before the text plus 14 of right padding. Rounding up keeps the last glyph from
    // being cut off.
    return int(std::ceil(68 + widest));
}

QImage render(LabelView& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // The capsule leaves its corners unpainted, and a new QImage holds undefined memory, so the
    // tests for empty corners need this.
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

// Raw premultiplied ARGB of one pixel.
QRgb raw(const QImage& image, int x, int y)
{
    // QImage::pixelColor() would divide the alpha out again; the blending sums need the stored
    // values.
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

bool near(double actual, double expected, double tolerance = 2)
{
    return std::abs(actual - expected) <= tolerance;
}

// The glyph is white on a black pill, so the red channel weighs its ink.
// Returns the direction of the ink's centre of mass from the frame's centre,
// counter-clockwise from the right with y up.
double inkDirection(const QImage& image, const QRect& frame)
{
    double sum = 0, sx = 0, sy = 0;
    // QRectF gives the exact middle, (29, 15) for the full frame, where QRect::center() would
    // round down to (28, 14).
    const QPointF centre = QRectF(frame).center();
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
        for (int x = frame.left(); x <= frame.right(); ++x) {
            const double w = qRed(raw(image, x, y));
            sum += w;
            // The 0.5 measures from the middle of a pixel; without it the centre of mass would
            // lean to the upper left.
            sx += w * (x + 0.5 - centre.x());
            // Image rows grow downward, so the subtraction is turned round to have y up.
            sy += w * (centre.y() - (y + 0.5));
        }
    }
    // With no ink the sums are all 0 and atan2 would report an angle of 0, which looks like an
    // arrow to the right.
    EXPECT_GT(sum, 0) << "no glyph";
    return std::atan2(sy, sx);
}

double angleBetween(double a, double b)
{
    // remainder() brings the difference into -pi to pi: 3.1 and -3.1 differ by 6.2, which becomes
    // about 0.083.
    return std::abs(std::remainder(a - b, 2 * pi));
}

QImage crop(const QImage& image, const QRect& r)
{
    return image.copy(r);
}

// How strongly the monitor glyph shows in a full badge: how much whiter than
// the pill the upper corners of its screen outline are, on average. Neither
// the cursor nor the arrow, at any angle, reaches there.
int monitorInk(const QImage& image)
{
    const auto whiteness = [&](int x, int y) {
        const QRgb p = raw(image, x, y);
        // The smallest channel is high for white only; a coloured pill has at least one low
        // channel.
        return std::min({qRed(p), qGreen(p), qBlue(p)});
    };
    // A bare spot of the pill left of the glyph. Taking it off makes the result independent of the
    // pill's colour.
    const int pill = whiteness(12, 10);
    int sum = 0;
    for (const int dx : {2, 17}) {
        for (const int dy : {4, 5, 6})
            sum += whiteness(fullGlyphFrame.x() + dx, fullGlyphFrame.y() + dy) - pill;
    }
    // The average of two columns by three rows.
    return sum / 6;
}

// Pixels of the bar's middle row that show the active colour.
int colouredInBarRow(const QImage& image, const QColor& active)
{
    // Meant for badges without the pointer: a lit pill has the active colour itself at an alpha of
    // about 217 and would count as well.
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, barRow);
        count += near(c.red(), active.red(), 40) && near(c.green(), active.green(), 40)
            && near(c.blue(), active.blue(), 40) && c.alpha() > 200;
    }
    return count;
}

// Text ink under the band a single centred line of the label occupies.
bool inkBelowFirstLine(const QImage& image)
{
    const double lineHeight = QFontMetricsF(font(13, QFont::DemiBold)).height();
    const int from = int(std::ceil((40 + lineHeight) / 2)) + 1;
    for (int y = from; y < 38; ++y) {
        for (int x = textLeft; x < image.width() - 14; ++x) {
            // Red tells white text from the pill: black gives 0, and the fixture's green at 0.85
            // gives 40 * 0.85 = 34. A redder active colour could pass for text.
            if (qRed(raw(image, x, y)) > 100)
                return true;
        }
    }
    return false;
}

class LabelViewTest : public testing::Test
{
protected:
    // Fixed here because the pixel checks compare with this colour, whatever the defaults hold.
    void SetUp() override { theme.setActive(green); }

    const QColor green = QColor(40, 200, 60);
    const QColor violet = QColor(150, 60, 220);
    Theme theme{test::defaults()};
    LabelModel model{QStringLiteral("Main · #0001 · 1920×1080")};
    // Time stands still unless a test moves it.
    double now = 0;
    // Reads the member through this, so assigning now is all it takes to move time; nothing
    // happens until a tick.
    FrameClock clock{[this] { return now; }};
};

TEST_F(LabelViewTest, PillTakesTheActiveColourOnlyWhereThePointerIs)
{
    const struct
    {
        const char* label;
        bool here;
        QColor fill;
        double fillAlpha;
        double borderAlpha;
    } cases[] = {
        {"here", true, green, 0.85, 0.65},
        {"elsewhere", false, Qt::black, 0.6, 0.18},
    };
    for (const bool compact : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (compact ? ", compact" : ", full"));
            LabelView view(model, theme, clock, compact);
            // A badge holding the pointer has no angle, others have one, so both usual glyphs are
            // covered.
            model.update(c.here, std::nullopt, 0, c.here ? std::nullopt : std::optional(1.0));
            const QImage image = render(view);

            // Inside the left padding, clear of the border and the glyph.
            const QColor fill = image.pixelColor(5, 20);
            EXPECT_TRUE(near(fill.red(), c.fill.red()) && near(fill.green(), c.fill.green())
                        && near(fill.blue(), c.fill.blue()) && near(fill.alphaF() * 255, c.fillAlpha * 255))
                << fill.name(QColor::HexArgb).toStdString();

            // The top edge: the 1-wide border over the fill.
            const QRgb edge = raw(image, image.width() / 2, 0);
            // The border lies over the fill, so alpha is b + f * (1 - b). Here that is 0.65 + 0.85
            // * 0.35 = 0.9475, about 242; elsewhere 0.18 + 0.6 * 0.82 = 0.672, about 171.
            EXPECT_TRUE(near(qAlpha(edge), (c.borderAlpha + c.fillAlpha * (1 - c.borderAlpha)) * 255))
                << std::hex << edge;
            // The white border adds its whole alpha to the premultiplied red and the fill only its
            // own red: on green 0.65 + 0.2975 * 40 / 255, about 178.
            EXPECT_TRUE(near(qRed(edge), (c.borderAlpha + c.fillAlpha * (1 - c.borderAlpha) * c.fill.redF()) * 255))
                << std::hex << edge;

            // A capsule: its corners are empty.
            EXPECT_EQ(raw(image, 0, 0), 0u);
            EXPECT_EQ(raw(image, image.width() - 1, 39), 0u);
        }
    }
}

TEST_F(LabelViewTest, ArrowPointsAlongTheAngle)
{
    LabelView view(model, theme, clock, false);
    // The straight directions would not reveal every mirrored or swapped axis; the two slanted
    // ones do.
    for (const double angle : {0.0, pi / 2, -pi / 2, pi, 3 * pi / 4, -pi / 6}) {
        SCOPED_TRACE(angle);
        model.update(false, QStringLiteral("Left"), 0.3, angle);
        const double pointed = inkDirection(render(view), fullGlyphFrame);
        // About 6 degrees of slack for a small smoothed glyph and its centre of mass.
        EXPECT_LT(angleBetween(pointed, angle), 0.1) << "points at " << pointed;
    }
}

TEST_F(LabelViewTest, GlyphIsTheCursorHereTheArrowWithAnAngleAndTheMonitorOtherwise)
{
    LabelView view(model, theme, clock, false);
    const auto glyph = [&](bool here, std::optional<double> angle) {
        model.update(here, std::nullopt, 0, angle);
        return crop(render(view), fullGlyphFrame);
    };
    const QImage monitor = glyph(false, std::nullopt);
    const QImage arrow = glyph(false, pi / 2);
    const QImage cursor = glyph(true, std::nullopt);
    // The pictures only have to differ. That the arrow points the right way is checked by its own
    // test.
    EXPECT_NE(monitor, arrow);
    EXPECT_NE(monitor, cursor);
    EXPECT_NE(arrow, cursor);

    // The cursor and the monitor never turn.
    EXPECT_EQ(glyph(true, pi), cursor);
    EXPECT_EQ(glyph(false, std::nullopt), monitor);
}

TEST(DistanceBar, FilledWidthClampsTheFill)
{
    const struct
    {
        // Infinity is clamped like any large value, but NaN compares false with everything and
        // needs its own way to 0.
        double fill;
        double width;
        double expected;
    } cases[] = {
        {0, 30, 0},   {0.5, 30, 15},  {1, 30, 30},   {1.7, 30, 30}, {-0.2, 30, 0},
        {nan, 30, 0}, {inf, 30, 30},  {-inf, 30, 0}, {0.5, 26, 13}, {0.25, 32, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DistanceBar::filledWidth(c.fill, c.width), c.expected) << c.fill << " of " << c.width;
}

TEST_F(LabelViewTest, BarColoursItsShareOfTheWidth)
{
    const struct
    {
        bool compact;
        double fill;
        // In whole pixels of the middle row: 0.5 of 30 is 15, and 0.5 of the compact form's 26 is
        // 13.
        int coloured;
    } cases[] = {
        {false, 0.5, 15}, {false, 1.7, 30}, {false, -0.2, 0}, {false, nan, 0}, {false, 0, 0},
        {true, 1, 26},    {true, 0.5, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fill) + (c.compact ? ", compact" : ", full"));
        LabelView view(model, theme, clock, c.compact);
        model.update(false, std::nullopt, c.fill, 0.0);
        EXPECT_EQ(colouredInBarRow(render(view), green), c.coloured);
    }
}

TEST_F(LabelViewTest, CompactFormIsTheIndicatorAlone)
{
    LabelModel other(QStringLiteral("X"));
    LabelView view(model, theme, clock, true);
    // Its model has other text and never gets a name, so equal pictures prove that neither is
    // drawn.
    LabelView otherView(other, theme, clock, true);
    QSignalSpy sizes(&view, &LabelView::fittingSizeChanged);
    for (const bool here : {false, true}) {
        SCOPED_TRACE(here);
        model.update(here, here ? std::nullopt : std::optional(QStringLiteral("A display with a long name")), 0.4,
                     here ? std::nullopt : std::optional(0.0));
        other.update(here, std::nullopt, 0.4, here ? std::nullopt : std::optional(0.0));
        // 8 of padding on each side of the 26-wide bar.
        EXPECT_EQ(view.size(), QSize(42, 40));
        EXPECT_EQ(view.sizeHint(), QSize(42, 40));
        EXPECT_EQ(render(view), render(otherView)) << "no text, whatever the model holds";
    }
    // The size never depends on the model in this form, so no change may be announced.
    EXPECT_EQ(sizes.size(), 0);
}

TEST_F(LabelViewTest, WithoutThePointerTheBadgeSaysOnlyWhichDisplayItIs)
{
    // Never updated, so the usual form made from it shows the monitor that the crops below are
    // compared with.
    LabelModel fresh(model.text());
    LabelView usual(fresh, theme, clock, false);
    const QImage monitor = crop(render(usual), fullGlyphFrame);
    // What would light the pill, turn an arrow, fill the bar and add a line
    // in the usual form.
    model.update(true, QStringLiteral("Left"), 0.8, pi / 4);
    const double textWidth = QFontMetricsF(font(13, QFont::DemiBold)).horizontalAdvance(model.text());

    const struct
    {
        const char* label;
        bool compact;
        int padding;
        QSize size;
    } cases[] = {
        {"full", false, 14, QSize(int(std::ceil(58 + textWidth)), 40)},
        {"compact", true, 8, QSize(36, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LabelView view(model, theme, clock, c.compact, LabelView::Pointer::unknown);
        EXPECT_EQ(view.size(), c.size);
        const QImage image = render(view);

        const QColor fill = image.pixelColor(5, 20);
        EXPECT_TRUE(near(fill.red(), 0) && near(fill.alphaF() * 255, 0.6 * 255)) << fill.name(QColor::HexArgb).toStdString();
        // The glyph sits lower here, at y 10 instead of 5, because no bar shares the column. The
        // flat black pill behind it lets the two crops match pixel for pixel.
        EXPECT_EQ(crop(image, QRect(c.padding, 10, 20, 20)), monitor) << "the monitor, centred in the pill";
        // Above and below the glyph its column is bare pill: no bar, no track.
        for (int y : {6, 7, 8, 9, 30, 31, 32, 33}) {
            for (int x = c.padding; x < c.padding + 20; ++x)
                ASSERT_EQ(raw(image, x, y), raw(image, 5, 20)) << x << ", " << y;
        }

        bool text = false;
        for (int y = 10; y < 30 && !text; ++y) {
            for (int x = c.padding + 30; x < image.width() - 14 && !text; ++x)
                text = qRed(raw(image, x, y)) > 100;
        }
        // The scan begins past the glyph and the gap, so any ink it finds belongs to the label.
        EXPECT_EQ(text, !c.compact) << "the display's label, and only in the full form";
        EXPECT_FALSE(inkBelowFirstLine(image));
    }
}

TEST_F(LabelViewTest, FullWidthFollowsTheWiderTextLine)
{
    const QString text = model.text();
    const QString shortName = QStringLiteral("B");
    const QString longName = QStringLiteral("The projector in the meeting room upstairs");
    const auto line = [](const QString& name) { return QStringLiteral("Mouse on ") + name; };

    const struct
    {
        const char* label;
        bool here;
        std::optional<QString> name;
        // Here the second line is dropped even when there is a name, and the width falls back with
        // it.
        int width;
        bool secondLine;
    } cases[] = {
        {"no name", false, std::nullopt, fullWidthFor(text), false},
        {"a short name", false, shortName, fullWidthFor(text, line(shortName)), true},
        {"a long name", false, longName, fullWidthFor(text, line(longName)), true},
        {"here, with a name", true, longName, fullWidthFor(text), false},
        {"the long name once more", false, longName, fullWidthFor(text, line(longName)), true},
    };
    ASSERT_GT(cases[2].width, cases[0].width) << "the long name must widen the badge";
    // Makes sure that the second case adds a line without changing the size.
    ASSERT_EQ(cases[1].width, cases[0].width) << "the short name must not";

    LabelView view(model, theme, clock, false);
    QSignalSpy sizes(&view, &LabelView::fittingSizeChanged);
    QSize last = view.size();
    // Reaches 3 over these cases: growing for the long name, shrinking for the pointer's arrival,
    // growing again.
    int announced = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        model.update(c.here, c.name, 0.4, c.here ? std::nullopt : std::optional(0.0));
        EXPECT_EQ(view.size(), QSize(c.width, 40));
        EXPECT_EQ(view.sizeHint(), view.size());
        if (view.size() != last) {
            ++announced;
            // One signal for each real change. Asserted, because sizes.last() below needs an entry
            // to read.
            ASSERT_EQ(sizes.size(), announced);
            EXPECT_EQ(sizes.last().at(0).toSize(), view.size());
        }
        last = view.size();
        // Asks for ink low in the badge, so a name that widens the badge without being drawn still
        // fails.
        EXPECT_EQ(inkBelowFirstLine(render(view)), c.secondLine);
    }
    EXPECT_EQ(sizes.size(), announced);
}

TEST_F(LabelViewTest, SecondLineIsTranslated)
{
    class French : public QTranslator
    {
    public:
        QString translate(const char*, const char* source, const char*, int) const override
        {
            // For other texts a null string tells Qt to go on to the next translator and at last
            // to the source text.
            return QLatin1String(source) == QLatin1String("Mouse on %1") ? QStringLiteral("Souris sur %1") : QString();
        }
        // A QTranslator with nothing loaded counts as empty; this one answers from code and must
        // say otherwise.
        bool isEmpty() const override { return false; }
    } french;
    QCoreApplication::installTranslator(&french);
    const QString name = QStringLiteral("The projector in the meeting room upstairs");
    LabelView view(model, theme, clock, false);
    // Made while the translator is installed, as the line is put together during the update.
    model.update(false, name, 0, 0.0);
    QCoreApplication::removeTranslator(&french);

    // The width stands in for the text: it fits only if the French words were measured.
    EXPECT_EQ(view.width(), fullWidthFor(model.text(), QStringLiteral("Souris sur ") + name));
}

// The view on screen, with its paint events counted, on a clock the test
// moves by hand.
class ShownLabelViewTest : public LabelViewTest
{
protected:
    void SetUp() override
    {
        LabelViewTest::SetUp();
        model.update(false, QStringLiteral("Left"), 0.5, 1.0);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Installed after the window is exposed, so the first drawing on screen does not count as
        // a repaint.
        view.installEventFilter(&paints);
        // Each test begins with the arrow at angle 1, a fill of 0.5 and no change running.
        settle();
    }

    struct PaintCounter : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                ++count;
                // Gathers the areas of several events, so a single wide repaint among small ones
                // still shows.
                region += static_cast<QPaintEvent*>(event)->region();
            }
            // Lets the event through; returning true would keep the view from painting.
            return false;
        }
        void reset()
        {
            count = 0;
            region = {};
        }
        int count = 0;
        QRegion region;
    };

    bool idle() const { return !view.isAnimating(); }

    // Frames for this long, as the clock would tick them, and what they
    // draw is painted.
    void play(int milliseconds)
    {
        const double end = now + milliseconds;
        while (now < end) {
            // The last step is cut short to land on the end. With an interval of 17, 100 ms gives
            // ticks at 17, 34, 51, 68, 85 and 100.
            now = std::min(end, now + clock.interval());
            clock.tick();
        }
        // Paint requests wait in the event queue until here, so requests from several ticks may be
        // merged into one paint.
        QCoreApplication::processEvents();
    }

    // Plays running changes to their end, and their last frame.
    void settle()
    {
        // Bounded, so a change that never ends fails the assertion below instead of hanging the
        // test.
        for (int i = 0; i < 100 && !idle(); ++i)
            play(clock.interval());
        ASSERT_TRUE(idle());
        // One more interval lets a repaint asked for by the last frame arrive before anyone resets
        // the counter.
        play(clock.interval());
    }

    int paintsWithin100ms()
    {
        paints.count = 0;
        play(100);
        return paints.count;
    }

    // The same picture as a view made afresh for the model and the theme as
    // they are now.
    void expectPictureOfTheModel()
    {
        // A new view has nothing to animate and shows the model's values directly, which makes it
        // the reference for the settled one.
        LabelView fresh(model, theme, clock, false);
        EXPECT_EQ(render(view), render(fresh));
    }

    // Built after the base fixture's model, theme and clock and destroyed before them, as it
    // refers to all three.
    LabelView view{model, theme, clock, false};
    PaintCounter paints;
};

TEST_F(ShownLabelViewTest, RepaintsOnlyWhenSomethingChanged)
{
    EXPECT_EQ(paintsWithin100ms(), 0) << "a badge at rest is not drawn";
    EXPECT_FALSE(clock.isTicking()) << "nor does its clock tick";

    paints.count = 0;
    // Thirty equal samples, as from a pointer at rest, must not even wake the clock.
    for (int i = 0; i < 30; ++i)
        model.update(false, QStringLiteral("Left"), 0.5, 1.0);
    play(100);
    EXPECT_EQ(paints.count, 0);

    model.update(false, QStringLiteral("Left"), 0.6, 1.0);
    EXPECT_TRUE(clock.isTicking());
    // Within the fill's 100 ms, so the paint belongs to a change still running.
    play(50);
    EXPECT_GT(paints.count, 0);
    settle();
    EXPECT_EQ(paintsWithin100ms(), 0) << "drawing stops with the animation";
    EXPECT_FALSE(clock.isTicking());

    paints.count = 0;
    theme.setActive(violet);
    // The theme starts no animation, so this only gives the repaint a chance to be handled.
    play(clock.interval());
    EXPECT_GT(paints.count, 0);
}

TEST_F(ShownLabelViewTest, StepsTooSmallToSeeAreDrawnOnceTheyAddUp)
{
    // At rest the fixture shows a fill of 0.5 on the 30-wide bar and an angle
    // of 1; the arrow's ink reaches less than 10 from the frame's centre.
    const struct
    {
        const char* value;
        double step;
        // Four fill steps move the bar's end by 4 * 0.002 * 30 = 0.24 of a pixel, and a fifth
        // makes it 0.3.
        int invisibleSteps; // their sum moves nothing by a quarter of a pixel
        // The arrow may need up to 8 steps, because its ink lies nearer than 10 to the centre and
        // moves less than the bound.
        int visibleBy;      // by then the sum moves something by more
    } cases[] = {
        {"fill", 0.002, 4, 5},  // 0.06 of a pixel a step
        {"fill", -0.002, 4, 5},
        {"angle", 0.006, 4, 8}, // under 0.06 of a pixel a step
        {"angle", -0.006, 4, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.step > 0 ? ", growing" : ", shrinking"));
        model.update(false, QStringLiteral("Left"), 0.5, 1.0);
        settle();
        const bool fill = std::string(c.value) == "fill";
        double fillValue = 0.5, angleValue = 1.0;
        const auto step = [&] {
            (fill ? fillValue : angleValue) += c.step;
            // Each step is small against the one before it. The view must therefore measure from
            // the picture last shown, or a slow drift would never be drawn.
            model.update(false, QStringLiteral("Left"), fillValue, angleValue);
            EXPECT_EQ(fill ? model.distanceFill() : *model.arrowAngle(), fill ? fillValue : angleValue)
                << "the model takes every value";
        };

        paints.reset();
        for (int i = 0; i < c.invisibleSteps; ++i)
            step();
        play(50);
        EXPECT_EQ(paints.count, 0);
        EXPECT_TRUE(idle());

        int steps = c.invisibleSteps;
        // Stops at the step that starts the animation; the limit keeps a view that never reacts
        // from looping forever.
        while (idle() && steps < c.visibleBy) {
            step();
            ++steps;
        }
        EXPECT_FALSE(idle()) << "still at rest after " << steps << " steps";
        settle();
        EXPECT_GT(paints.count, 0);
        // Its frames are drawn only once they show, and the last one always.
        EXPECT_LE(paints.count, 2);
        // All the steps are shown, not only the last one.
        expectPictureOfTheModel();
    }
}

TEST_F(ShownLabelViewTest, WhileThePointerMovesOnlyTheIndicatorIsRedrawn)
{
    // The fill grows and the arrow turns together, as on every sample.
    paints.reset();
    model.update(false, QStringLiteral("Left"), 0.8, 1.5);
    settle();
    EXPECT_GT(paints.count, 0);
    // Moving the pointer must not cost a redraw of the text and pill.
    EXPECT_TRUE(fullIndicator.contains(paints.region.boundingRect()));
    expectPictureOfTheModel();

    // Changes of the pill or the text redraw all of it.
    paints.reset();
    model.update(true, std::nullopt, 0, std::nullopt);
    settle();
    // The bounding rectangle of all paints has to cover the view, as the pill's colour reaches
    // every part of it.
    EXPECT_TRUE(paints.region.boundingRect() == view.rect());
    expectPictureOfTheModel();
}

TEST_F(ShownLabelViewTest, EveryChangeOfTextPillOrThemeIsShown)
{
    const QString wide = QStringLiteral("The projector in the meeting room upstairs");
    const struct
    {
        const char* label;
        bool here;
        std::optional<QString> name;
        std::optional<QColor> active; // set after the model
    } steps[] = {
        {"another name as wide", false, QStringLiteral("Lefu"), std::nullopt},
        {"a wider name", false, wide, std::nullopt},
        {"the colour, elsewhere", false, wide, QColor(240, 140, 20)},
        {"here", true, std::nullopt, std::nullopt},
        {"the colour, here", true, std::nullopt, violet},
        {"elsewhere again", false, QStringLiteral("Left"), std::nullopt},
        {"no name", false, std::nullopt, std::nullopt},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.label);
        paints.reset();
        model.update(s.here, s.name, 0.5, s.here ? std::nullopt : std::optional(1.0));
        // Set while the model's change may still be running, so the new colour also has to reach
        // the frames in between.
        if (s.active)
            theme.setActive(*s.active);
        settle();
        EXPECT_GT(paints.count, 0);
        expectPictureOfTheModel();
    }
}

TEST_F(ShownLabelViewTest, EachChangeTakesItsOwnTime)
{
    const struct
    {
        const char* name;
        bool here;
        std::optional<QString> mouseOnName;
        double fill;
        std::optional<double> angle;
        // In milliseconds. Each case differs from the starting state so that the named change
        // decides when the view comes to rest.
        int duration;
    } cases[] = {
        {"arrow", false, QStringLiteral("Left"), 0.5, 2.0, 80},
        {"fill", false, QStringLiteral("Left"), 0.7, 1.0, 100},
        {"second line", false, std::nullopt, 0.5, 1.0, 150},
        {"pill", true, QStringLiteral("Left"), 0.5, 1.0, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.update(false, QStringLiteral("Left"), 0.5, 1.0);
        // Brings the view back to the common start, so no case inherits a change from the one
        // before.
        settle();

        const double start = now;
        model.update(c.here, c.mouseOnName, c.fill, c.angle);
        // One millisecond before the end the change must still run and exactly at the end it must
        // be over, which pins the duration from both sides.
        now = start + c.duration - 1;
        clock.tick();
        EXPECT_FALSE(idle());
        now = start + c.duration;
        clock.tick();
        EXPECT_TRUE(idle());
        expectPictureOfTheModel();
    }
}

TEST_F(ShownLabelViewTest, CrossingTurnsOneGlyphStraightIntoTheOther)
{
    {
        LabelModel fresh(QStringLiteral("Never sampled"));
        LabelView never(fresh, theme, clock, false);
        // Shows that monitorInk() does find a monitor, without which the low readings below would
        // mean nothing.
        ASSERT_GT(monitorInk(render(never)), 150) << "the monitor of a badge that has never seen the pointer";
    }
    // In turn, from the fixture's arrow: the pointer arrives, leaves for
    // another display, arrives, leaves for no display at all.
    const struct
    {
        const char* label;
        bool here;
        std::optional<QString> name;
        std::optional<double> angle;
    } crossings[] = {
        {"arriving", true, std::nullopt, std::nullopt},
        {"leaving for another display", false, QStringLiteral("Right"), 2.0},
        {"arriving again", true, std::nullopt, std::nullopt},
        {"leaving for no display", false, std::nullopt, -1.0},
    };
    for (const auto& c : crossings) {
        SCOPED_TRACE(c.label);
        model.update(c.here, c.name, 0.3, c.angle);
        // Every frame of the change, 5 ms apart, as the screen shows them.
        const double start = now;
        // The 150 ms of the pill is the longest of the durations, so the last of these frames also
        // ends every other change.
        for (int t = 0; t <= 150; t += 5) {
            now = start + t;
            clock.tick();
            // A fade that passed through the monitor would show only for a few frames, hence the
            // check at each one.
            EXPECT_LT(monitorInk(render(view)), 30) << "the monitor shows " << t << " ms into the change";
        }
        EXPECT_TRUE(idle());
        expectPictureOfTheModel();
    }
}

TEST_F(ShownLabelViewTest, ArrowSwingsTheLongWayWithoutUnwrapping)
{
    model.update(false, QStringLiteral("Left"), 0.5, 3.1);
    settle();
    // The angle is blended as a plain number, from 3.1 through 0 to -3.1, although the two
    // directions are only about 0.08 apart.
    model.update(false, QStringLiteral("Left"), 0.5, -3.1);

    // Halfway through, the arrow passes through the right, not the left.
    const double start = now;
    // Half of the arrow's 80 ms, where the blended angle is 0 and the arrow points right.
    now = start + 40;
    clock.tick();
    EXPECT_LT(angleBetween(inkDirection(render(view), fullGlyphFrame), 0), 0.1);
    now = start + 80;
    clock.tick();
    EXPECT_LT(angleBetween(inkDirection(render(view), fullGlyphFrame), -3.1), 0.1);
}

TEST_F(ShownLabelViewTest, ThemeChangeRecoloursAtOnce)
{
    model.update(true, std::nullopt, 0, std::nullopt);
    settle();

    theme.setActive(violet);
    EXPECT_TRUE(idle()) << "no animation follows the theme";
    // Rendered without a tick in between, so the colour must already be the new one.
    const QColor fill = render(view).pixelColor(5, 20);
    EXPECT_TRUE(near(fill.red(), violet.red()) && near(fill.green(), violet.green())
                && near(fill.blue(), violet.blue()))
        << fill.name().toStdString();
}

TEST_F(ShownLabelViewTest, HidingSettlesARunningChange)
{
    model.update(true, std::nullopt, 0, std::nullopt);
    ASSERT_FALSE(idle());
    view.hide();
    // The clock has not moved since the update, so hiding itself must end the change.
    EXPECT_TRUE(idle());
    const QColor fill = render(view).pixelColor(5, 20);
    // Fully lit rather than somewhere between black and green: the change jumps to its goal and is
    // not dropped halfway.
    EXPECT_TRUE(near(fill.green(), green.green()) && near(fill.alphaF() * 255, 0.85 * 255)) << fill.name().toStdString();
}

} // namespace
} // namespace vantora
