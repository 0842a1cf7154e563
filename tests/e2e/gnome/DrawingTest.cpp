// The extension's badges and identify cards against the program's own
// pictures of the same states, made by the presentation layer itself
// (vantora-program-pictures). The test plays the program on the session
// bus, puts the pointer where each state needs it, and holds the shell's
// screenshot against the program's picture over the same background: at
// scale 1 (the physical layout) and at scale 2 (the scaled monitor of the
// logical one).
#include "GnomeTest.h"

#include "BusConnection.h"
#include "harness/Process.h"
#include "harness/TempDir.h"
#include "harness/Wait.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

namespace vantora::e2e {
namespace {

using Layout = GnomeSession::Layout;

constexpr char colour[] = "#28c83c";
// One font on both sides, whatever the machine's default.
constexpr char font[] = "DejaVu Sans";
constexpr double pi = std::numbers::pi;

// The badge's measures, in logical pixels, as the program lays it out.
constexpr int pillHeight = 40;
struct Form
{
    double padding;
    double barWidth;
    double glyphX() const { return padding + (std::max(20.0, barWidth) - 20) / 2; }
    double barX() const { return padding + (std::max(20.0, barWidth) - barWidth) / 2; }
    double textLeft() const { return padding + std::max(20.0, barWidth) + 10; }
};
constexpr Form full{14, 30};
constexpr Form compact{8, 26};
constexpr double glyphY = 5;
constexpr double barY = 29;

struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

Rgb pixelOf(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

int difference(Rgb a, Rgb b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// How a part of the shell's picture differs from the program's.
struct Differences
{
    int pixels = 0;
    double mean = 0; // largest channel difference, 0…255, over the part
    int over64 = 0; // pixels that differ plainly
    int largest = 0;
};

// The direction of the ink brighter than the background of a glyph frame,
// from the frame's centre, counter-clockwise from the right with y up: an
// arrow's head holds more ink than its tail.
template<typename Pixel>
double inkDirection(const Box& frame, Pixel pixel)
{
    const auto bright = [&](int x, int y) {
        const Rgb c = pixel(x, y);
        return c.r + c.g + c.b;
    };
    int background = bright(frame.x, frame.y);
    for (int y = frame.y; y < frame.y + frame.height; ++y) {
        for (int x = frame.x; x < frame.x + frame.width; ++x)
            background = std::min(background, bright(x, y));
    }
    double sum = 0, sx = 0, sy = 0;
    const double cx = frame.x + frame.width / 2.0, cy = frame.y + frame.height / 2.0;
    for (int y = frame.y; y < frame.y + frame.height; ++y) {
        for (int x = frame.x; x < frame.x + frame.width; ++x) {
            const double w = bright(x, y) - background;
            sum += w;
            sx += w * (x + 0.5 - cx);
            sy += w * (cy - (y + 0.5));
        }
    }
    return std::atan2(sy, sx);
}

// The bar's coloured length along its middle row, in device pixels, on a
// dark pill: each pixel counts by how green it is against the fill itself.
template<typename Pixel>
double barLength(const Box& bar, Rgb fill, Pixel pixel)
{
    const auto greenness = [](Rgb c) { return c.g - (c.r + c.b) / 2.0; };
    const int y = bar.y + bar.height / 2;
    double length = 0;
    for (int x = bar.x; x < bar.x + bar.width; ++x)
        length += std::clamp(greenness(pixel(x, y)) / greenness(fill), 0.0, 1.0);
    return length;
}

double angleBetween(double a, double b)
{
    return std::abs(std::remainder(a - b, 2 * pi));
}

double degrees(double radians)
{
    return radians * 180 / pi;
}

struct Monitor
{
    std::string connector;
    double x = 0, y = 0, width = 0, height = 0;
};

double distanceTo(const Monitor& m, double px, double py)
{
    const double dx = std::max({m.x - px, px - (m.x + m.width), 0.0});
    const double dy = std::max({m.y - py, py - (m.y + m.height), 0.0});
    return std::hypot(dx, dy);
}

class DrawingTest : public GnomeTest
{
protected:
    GnomeSession::Options options() const override
    {
        GnomeSession::Options options = GnomeTest::options();
        options.settings.push_back({"org.gnome.desktop.interface", "font-name", std::string(font) + " 11"});
        return options;
    }

    void SetUp() override
    {
        GnomeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qDBusRegisterMetaType<QVariantMap>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        program_ = std::make_unique<BusConnection>(session().busAddress());
        ASSERT_TRUE((*program_)->registerService(QStringLiteral("app.halcott.Vantora")));
        ASSERT_TRUE(waitUntil([&] { return shell().state()["monitors"].size() == session().monitors().size(); }, 10s))
            << shell().state().dump();
        // As the extension knows them, by its connectors.
        const nlohmann::json state = shell().state();
        for (const auto& m : state["monitors"]) {
            monitors_.push_back({m["connector"].get<std::string>(), m["x"].get<double>(), m["y"].get<double>(),
                                 m["width"].get<double>(), m["height"].get<double>()});
        }
        // The scaled monitor in the logical layout; elsewhere the last one,
        // away from the top bar.
        const auto all = session().monitors();
        const auto scaled = std::find_if(all.begin(), all.end(), [](const auto& m) { return m.scale == 2; });
        const auto wanted = session().layout() == Layout::Logical ? *scaled : all.back();
        const auto found = std::find_if(monitors_.begin(), monitors_.end(), [&](const Monitor& m) {
            return m.x == wanted.x && m.y == wanted.y && m.width == wanted.width && m.height == wanted.height;
        });
        ASSERT_NE(found, monitors_.end()) << state["monitors"].dump();
        target_ = std::size_t(found - monitors_.begin());
        unit_ = state["scaleFactor"].get<double>();
        deviceScale_ = session().screenshotScale();
        ratio_ = unit_ * deviceScale_;
    }

    void TearDown() override
    {
        program_.reset();
        GnomeTest::TearDown();
    }

    const Monitor& target() const { return monitors_[target_]; }
    std::string nameOf(std::size_t i) const { return names_[i % names_.size()]; }

    void call(const char* method, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("app.halcott.Vantora.Shell"), QStringLiteral("/app/halcott/Vantora/Shell"),
            QStringLiteral("app.halcott.Vantora.Shell"), QString::fromLatin1(method));
        message.setArguments(args);
        const QDBusMessage reply = (*program_)->call(message, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method << ": " << reply.errorMessage().toStdString();
    }

    // The badges as the program sends them; the target's at the middle of
    // its monitor, so that the pointer can lie in any direction from it.
    void setBadges(bool shown, bool isCompact, const std::string& targetLabel = {})
    {
        QList<QVariantMap> entries;
        for (std::size_t i = 0; i < monitors_.size(); ++i) {
            const Monitor& m = monitors_[i];
            QVariantMap entry{
                {QStringLiteral("connector"), QString::fromStdString(m.connector)},
                {QStringLiteral("name"), QString::fromStdString(nameOf(i))},
                {QStringLiteral("label"),
                 QString::fromStdString(i == target_ && !targetLabel.empty() ? targetLabel : labelOf(i))},
            };
            if (i == target_) {
                entry[QStringLiteral("offset-x")] = m.width / 2 - 100 * unit_;
                entry[QStringLiteral("offset-y")] = m.height / 2;
            }
            entries.push_back(entry);
        }
        const QVariantMap settings{
            {QStringLiteral("shown"), shown},
            {QStringLiteral("compact"), isCompact},
            {QStringLiteral("colour"), QString::fromLatin1(colour)},
            {QStringLiteral("mouse-on"), QStringLiteral("Mouse on %1")},
        };
        call("SetBadges", {settings, QVariant::fromValue(entries)});
    }

    std::string labelOf(std::size_t i) const
    {
        const Monitor& m = monitors_[i];
        return nameOf(i) + " · #000" + std::to_string(i + 1) + " · " + std::to_string(int(m.width)) + "×"
            + std::to_string(int(m.height));
    }

    nlohmann::json targetBadge()
    {
        const nlohmann::json state = shell().state();
        for (const auto& badge : state["badges"]) {
            if (badge["connector"] == target().connector)
                return badge;
        }
        return {};
    }

    // The pointer there, the target's badge following it, and every badge
    // at rest.
    nlohmann::json pointAt(double x, double y, const std::function<bool(const nlohmann::json&)>& following)
    {
        shell().movePointer(x, y);
        nlohmann::json badge;
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto state = shell().state();
                const auto& badges = state["badges"];
                const bool settled = std::all_of(badges.begin(), badges.end(), [](const nlohmann::json& b) {
                    return !b["shown"]["animating"].get<bool>();
                });
                badge = targetBadge();
                return settled && !badge.is_null() && following(badge);
            },
            5s, 20ms))
            << "the badges did not follow the pointer to " << x << "," << y << ": " << badge.dump();
        EXPECT_TRUE(shell().quiet());
        return badge;
    }

    // The program's pictures of the cases, over the session's background.
    std::map<std::string, QImage> programPictures(nlohmann::json cases, nlohmann::json& places)
    {
        cases["scale"] = ratio_;
        cases["font"] = font;
        cases["colour"] = colour;
        cases["background"] = GnomeSession::Options{}.background;
        const auto dir = work_.sub("pictures");
        std::ofstream(work_.path() / "cases.json") << cases.dump();
        const ExitStatus status = Process::run(
            VANTORA_E2E_PROGRAM_PICTURES,
            SpawnOptions{{(work_.path() / "cases.json").string(), dir.string()},
                         {{"QT_QPA_PLATFORM", "offscreen"}},
                         work_.path() / "places.json",
                         work_.path() / "pictures.log"});
        EXPECT_TRUE(status.exitedWith(0)) << status.describe();
        std::ifstream in(work_.path() / "places.json");
        places = nlohmann::json::parse(in, nullptr, false);
        std::map<std::string, QImage> pictures;
        for (const char* kind : {"badges", "cards"}) {
            for (const auto& c : cases.value(kind, nlohmann::json::array())) {
                const std::string name = c["name"];
                pictures[name] = QImage(QString::fromStdString((dir / (name + ".png")).string()))
                                     .convertToFormat(QImage::Format_RGB32);
                EXPECT_FALSE(pictures[name].isNull()) << name;
            }
        }
        return pictures;
    }

    // The differences between the shell's picture at (left, top) and the
    // program's, within and outside a box of the program's picture.
    std::pair<Differences, Differences> compare(const Screenshot& shot, int left, int top, const QImage& picture,
                                                const Box& inside)
    {
        Differences in, out;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int d = difference(shot.pixel(left + x, top + y), pixelOf(picture, x, y));
                Differences& part = inside.contains(x, y) ? in : out;
                ++part.pixels;
                part.mean += d;
                part.over64 += d > 64;
                part.largest = std::max(part.largest, d);
            }
        }
        for (Differences* part : {&in, &out}) {
            if (part->pixels)
                part->mean /= part->pixels;
        }
        return {in, out};
    }

    struct BadgeCase
    {
        std::string name;
        bool compact = false;
        bool lit = false;
        double angle = 0; // y up, toward the pointer, from the placed badge's centre
        double fill = 0;
        std::string pointer;
        nlohmann::json badge; // the extension's state of it
        std::optional<Screenshot> shot;
    };

    // Puts the pointer at each place and keeps the target badge's state and
    // a screenshot; the angle and fill are reckoned here, from where the
    // badge was placed and where the pointer is on screen.
    BadgeCase capture(const std::string& name, bool isCompact, double px, double py, const Box& placed)
    {
        BadgeCase c;
        c.name = name;
        c.compact = isCompact;
        const Monitor& t = target();
        c.lit = px >= t.x && px < t.x + t.width && py >= t.y && py < t.y + t.height;
        const double cx = placed.x + placed.width / 2.0;
        const double cy = placed.y + placed.height / 2.0;
        c.angle = std::atan2(-(py - cy), px - cx);
        c.badge = pointAt(px, py, [&](const nlohmann::json& badge) {
            return badge["lit"].get<bool>() == c.lit
                && (c.lit || angleBetween(badge["angle"].get<double>(), c.angle) < 0.01);
        });
        double left = 1e9, topEdge = 1e9, right = -1e9, bottom = -1e9;
        for (const Monitor& m : monitors_) {
            left = std::min(left, m.x);
            topEdge = std::min(topEdge, m.y);
            right = std::max(right, m.x + m.width);
            bottom = std::max(bottom, m.y + m.height);
        }
        double farthest = 0;
        for (const auto& [x, y] : {std::pair{left, topEdge}, {left, bottom}, {right, topEdge}, {right, bottom}})
            farthest = std::max(farthest, distanceTo(t, x, y));
        c.fill = std::min(1.0, distanceTo(t, px, py) / farthest);
        for (std::size_t i = 0; i < monitors_.size(); ++i) {
            const Monitor& m = monitors_[i];
            if (px >= m.x && px < m.x + m.width && py >= m.y && py < m.y + m.height)
                c.pointer = nameOf(i);
        }
        c.shot = session().screenshot(name);
        return c;
    }

    nlohmann::json pictureCase(const BadgeCase& c, const std::string& text)
    {
        nlohmann::json j{{"name", c.name}, {"text", text}, {"compact", c.compact}, {"here", c.lit}};
        j["pointer"] = c.lit ? nlohmann::json() : nlohmann::json(c.pointer);
        j["fill"] = c.lit ? 0.0 : c.fill;
        j["angle"] = c.lit ? nlohmann::json() : nlohmann::json(c.angle);
        return j;
    }

    // Every check of one badge: its size, the pill's colour, the arrow's
    // direction, the bar's length, the text within its budget and the rest
    // of the picture alike.
    void checkBadge(const BadgeCase& c, const QImage& picture)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.shot);
        const nlohmann::json& badge = c.badge;
        EXPECT_EQ(badge["lit"].get<bool>(), c.lit);
        if (!c.lit) {
            EXPECT_LT(degrees(angleBetween(badge["angle"].get<double>(), c.angle)), 0.5) << badge.dump();
            EXPECT_NEAR(badge["fill"].get<double>(), c.fill, 0.002);
            EXPECT_EQ(badge["pointerName"], c.pointer);
        }
        const int left = int(std::lround(badge["x"].get<double>() * deviceScale_));
        const int top = int(std::lround(badge["y"].get<double>() * deviceScale_));
        const int width = int(std::lround(badge["width"].get<double>() * deviceScale_));
        const int height = int(std::lround(badge["height"].get<double>() * deviceScale_));
        ASSERT_EQ(width, picture.width()) << "the badge's width";
        ASSERT_EQ(height, picture.height());
        const Screenshot& shot = *c.shot;
        const auto shell = [&](int x, int y) { return shot.pixel(left + x, top + y); };
        const auto program = [&](int x, int y) { return pixelOf(picture, x, y); };
        const auto device = [&](double logical) { return int(std::lround(logical * ratio_)); };
        const Form form = c.compact ? compact : full;

        // The pill's plain inside, at both ends, to the last bit.
        for (const int x : {device(6), width - 1 - device(6)}) {
            const int y = device(pillHeight / 2.0);
            EXPECT_EQ(shell(x, y), program(x, y)) << "the pill at " << x;
        }

        if (!c.lit) {
            const Box glyph{device(form.glyphX()), device(glyphY), device(20), device(20)};
            // Read off the ink, as the eye does: the arrow's head holds more.
            const double drawn = inkDirection(glyph, shell);
            const double meant = inkDirection(glyph, program);
            EXPECT_LT(degrees(angleBetween(drawn, meant)), 3)
                << "the arrow points " << degrees(drawn) << "°, the program's " << degrees(meant) << "°";
            EXPECT_LT(degrees(angleBetween(drawn, c.angle)), 3)
                << "the arrow points " << degrees(drawn) << "°, the pointer lies at " << degrees(c.angle) << "°";
        }

        if (!c.lit) {
            const Box bar{device(form.barX()), device(barY), device(form.barWidth), device(5)};
            const Rgb active{0x28, 0xc8, 0x3c};
            const double drawnBar = barLength(bar, active, shell);
            const double meantBar = barLength(bar, active, program);
            EXPECT_LE(std::abs(drawnBar - meantBar), 1.0)
                << "the bar is " << drawnBar << " px long, the program's " << meantBar;
        }

        // Text is rasterised by another library: each glyph where the
        // program puts it, its edges a little apart (measured: a mean of at
        // most 1.5 at scale 1 and 3.4 at scale 2, and 1% of pixels apart by
        // more than a quarter). A glyph a pixel off, another weight or a
        // missing line is far beyond.
        const Box text = c.compact ? Box{} : Box{device(form.textLeft()), 0, width - device(form.padding) - device(form.textLeft()), height};
        const auto [inText, rest] = compare(shot, left, top, picture, text);
        if (!c.compact) {
            EXPECT_LT(inText.mean, 5.0) << "text: mean difference";
            EXPECT_LE(inText.over64, inText.pixels / 50) << "text: pixels plainly apart";
        }
        EXPECT_LT(rest.mean, 1.0) << "pill, glyph and bar: mean difference";
        EXPECT_LE(rest.over64, 6 * int(ratio_ * ratio_)) << "pill, glyph and bar: pixels plainly apart";
    }

    // The places the pointer visits: each other monitor's corners, a little
    // inside, and its middle.
    std::vector<std::pair<double, double>> pointerPlaces() const
    {
        std::vector<std::pair<double, double>> places;
        for (std::size_t i = 0; i < monitors_.size(); ++i) {
            if (i == target_)
                continue;
            const Monitor& m = monitors_[i];
            places.push_back({m.x + 5, m.y + m.height - 5});
            places.push_back({m.x + m.width - 5, m.y + 5});
            places.push_back({m.x + m.width / 2, m.y + m.height / 2});
        }
        return places;
    }

    Box placedBadge(const nlohmann::json& badge) const
    {
        return {int(std::lround(badge["x"].get<double>())), int(std::lround(badge["y"].get<double>())),
                int(std::lround(badge["width"].get<double>())), int(std::lround(badge["height"].get<double>()))};
    }

    void playBadges(bool isCompact, const std::string& label, const std::vector<std::string>& names)
    {
        names_ = names;
        setBadges(true, isCompact, label);
        // Lit first: the pointer in the middle of the target's monitor, below
        // its badge. Its box is where the badge was placed.
        const Monitor& t = target();
        std::vector<BadgeCase> cases;
        cases.push_back(capture("lit", isCompact, t.x + t.width / 2, t.y + t.height * 0.8, {}));
        const Box placed = placedBadge(cases.back().badge);
        for (const auto& [x, y] : pointerPlaces())
            cases.push_back(capture("arrow" + std::to_string(cases.size()), isCompact, x, y, placed));

        nlohmann::json badges = nlohmann::json::array();
        const std::string text = label.empty() ? labelOf(target_) : label;
        for (const BadgeCase& c : cases)
            badges.push_back(pictureCase(c, text));
        nlohmann::json places;
        auto pictures = programPictures({{"badges", badges}}, places);
        for (const BadgeCase& c : cases)
            checkBadge(c, pictures[c.name]);
    }

    std::unique_ptr<BusConnection> program_;
    std::vector<Monitor> monitors_;
    std::vector<std::string> names_{"Left", "Middle", "Right"};
    std::size_t target_ = 0;
    double unit_ = 1;
    int deviceScale_ = 1;
    double ratio_ = 1;
    TempDir work_{"drawing"};
};

TEST_P(DrawingTest, BadgesLitAndPointingAsTheProgramDrawsThem)
{
    playBadges(false, {}, {"Left", "Middle", "Right"});
}

TEST_P(DrawingTest, CompactBadgesAsTheProgramDrawsThem)
{
    playBadges(true, {}, {"Left", "Middle", "Right"});
}

TEST_P(DrawingTest, BadgesWithLongNamesAsTheProgramDrawsThem)
{
    playBadges(false, "Ölçü Kalibrasyon Monitörü (DisplayPort 2) · #0003 · 2560×1440",
               {"Büyük Ekran — Sol Taraf", "Orta", "Sağ"});
}

TEST_P(DrawingTest, IdentifyCardsAsTheProgramDrawsThem)
{
    setBadges(false, false);
    const Monitor& t = target();
    struct Card
    {
        std::string name, title, subtitle, colour;
    };
    // The second one's title is too wide for the monitor: the card shrinks
    // to stand whole on it.
    const std::vector<Card> cards{
        {"card", "Middle", "#0002 · 2560×1440", "#007aff"},
        {"shrunk", "Kalibrasyon Monitörü Sağ Taraf", "#0003 · 1024×768", "#ff2d55"},
    };
    nlohmann::json cases = nlohmann::json::array();
    for (const Card& card : cards) {
        cases.push_back({{"name", card.name}, {"title", card.title}, {"subtitle", card.subtitle},
                         {"colour", card.colour}, {"width", t.width / unit_}, {"height", t.height / unit_}});
    }
    nlohmann::json places;
    auto pictures = programPictures({{"cards", cases}}, places);
    // Away from the cards.
    shell().movePointer(monitors_[0].x + 5, monitors_[0].y + monitors_[0].height - 5);

    for (const Card& card : cards) {
        SCOPED_TRACE(card.name);
        const QVariantMap entry{
            {QStringLiteral("connector"), QString::fromStdString(t.connector)},
            {QStringLiteral("title"), QString::fromStdString(card.title)},
            {QStringLiteral("subtitle"), QString::fromStdString(card.subtitle)},
            {QStringLiteral("colour"), QString::fromStdString(card.colour)},
        };
        const QVariantMap timings{{QStringLiteral("visible-ms"), QVariant::fromValue(60000u)},
                                  {QStringLiteral("fade-ms"), QVariant::fromValue(50u)}};
        call("ShowCards", {QVariant::fromValue(QList<QVariantMap>{entry}), timings});
        nlohmann::json shown;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto state = shell().state()["cards"];
                if (state.size() != 1 || state[0]["opacity"].get<double>() < 1)
                    return false;
                shown = state[0];
                return true;
            },
            5s, 20ms));
        ASSERT_TRUE(shell().quiet());
        const auto shot = session().screenshot(card.name);
        ASSERT_TRUE(shot);

        // In the same place, to a thousandth of a point.
        const auto& place = places[card.name];
        EXPECT_NEAR(shown["x"].get<double>(), t.x + place[0].get<double>() * unit_, 1e-3);
        EXPECT_NEAR(shown["y"].get<double>(), t.y + place[1].get<double>() * unit_, 1e-3);
        EXPECT_NEAR(shown["width"].get<double>(), place[2].get<double>() * unit_, 1e-3);
        EXPECT_NEAR(shown["height"].get<double>(), place[3].get<double>() * unit_, 1e-3);
        if (card.name == "shrunk") {
            EXPECT_LT(shown["scale"].get<double>(), 1);
            EXPECT_LE(place[2].get<double>() * unit_, t.width - 24 * unit_);
        }

        const QImage& picture = pictures[card.name];
        const int left = int(std::lround(t.x * deviceScale_));
        const int top = int(std::lround(t.y * deviceScale_));
        ASSERT_EQ(picture.width(), int(std::lround(t.width * deviceScale_)));
        const auto device = [&](double logical) { return int(std::lround(logical * ratio_)); };
        const double cx = place[0].get<double>(), cy = place[1].get<double>();
        const double cw = place[2].get<double>(), ch = place[3].get<double>();
        // The dimmed monitor and the card's plain fill, to the last bit.
        for (const auto& [x, y] : {std::pair{device(4), device(4)}, {device(cx + 10), device(cy + ch / 2)}})
            EXPECT_EQ(shot->pixel(left + x, top + y), pixelOf(picture, x, y)) << "at " << x << "," << y;
        // The text within its budget, the rest (scrim, shadow, card, border)
        // alike.
        const double padding = 40 * shown["scale"].get<double>();
        const Box text{device(cx + padding), device(cy + padding), device(cw - 2 * padding),
                       device(ch - 2 * padding)};
        const auto [inText, rest] = compare(*shot, left, top, picture, text);
        EXPECT_LT(inText.mean, 5.0) << "text: mean difference";
        EXPECT_LE(inText.over64, inText.pixels / 50) << "text: pixels plainly apart";
        EXPECT_LT(rest.mean, 0.5) << "scrim, shadow and card: mean difference";
        EXPECT_LE(rest.over64, 0) << "scrim, shadow and card: pixels plainly apart";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DrawingTest, ::testing::Values(Layout::Physical, Layout::Logical), layoutName);

} // namespace
} // namespace vantora::e2e
