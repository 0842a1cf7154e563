#include "display/LabelModel.h"
#include "presentation/FrameClock.h"
#include "presentation/LabelView.h"
#include "presentation/Theme.h"
#include "support/FreshDefaults.h"

#include <QObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

// Counts C++ heap allocations on the calling thread, so a test can show that
// a stretch of code allocates nothing. Replacing these applies to the whole
// test binary; they forward to malloc and free as the default ones do.
namespace {
thread_local long allocationsOnThisThread = 0;
}

void* operator new(std::size_t size)
{
    ++allocationsOnThisThread;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace vantora {
namespace {

using Name = std::optional<QString>;
using Angle = std::optional<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A name as UTF-8 text, absent when null.
struct Values
{
    bool isHere = false;
    const char* mouseOnName = nullptr;
    double distanceFill = 0;
    Angle arrowAngle;
};

Name name(const char* utf8)
{
    return utf8 ? Name(QString::fromUtf8(utf8)) : std::nullopt;
}

void apply(LabelModel& model, const Values& v)
{
    model.update(v.isHere, name(v.mouseOnName), v.distanceFill, v.arrowAngle);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What an observer reads from the model.
struct Snapshot
{
    bool isHere = false;
    Name mouseOnName;
    double distanceFill = 0;
    Angle arrowAngle;
};

Snapshot snapshot(const LabelModel& model)
{
    return {model.isHere(), model.mouseOnName(), model.distanceFill(), model.arrowAngle()};
}

void expectHolds(const Snapshot& s, const Values& v)
{
    EXPECT_EQ(s.isHere, v.isHere);
    EXPECT_EQ(s.mouseOnName, name(v.mouseOnName));
    EXPECT_TRUE(sameBits(s.distanceFill, v.distanceFill)) << s.distanceFill;
    EXPECT_EQ(s.arrowAngle.has_value(), v.arrowAngle.has_value());
    if (s.arrowAngle && v.arrowAngle) {
        EXPECT_TRUE(sameBits(*s.arrowAngle, *v.arrowAngle)) << *s.arrowAngle;
    }
}

void expectValues(const LabelModel& model, const Values& v)
{
    expectHolds(snapshot(model), v);
}

// Every notification in order, with what the model held when it arrived.
class Recorder
{
public:
    explicit Recorder(LabelModel& model)
    {
        const auto record = [this, &model](const char* what) {
            seen.emplace_back(what);
            states.push_back(snapshot(model));
        };
        // Each announces the value already stored.
        QObject::connect(&model, &LabelModel::isHereChanged, &context_, [record, &model](bool v) {
            record("isHere");
            EXPECT_EQ(v, model.isHere());
        });
        QObject::connect(&model, &LabelModel::mouseOnNameChanged, &context_, [record, &model](const Name& v) {
            record("mouseOnName");
            EXPECT_EQ(v, model.mouseOnName());
        });
        QObject::connect(&model, &LabelModel::distanceFillChanged, &context_, [record, &model](double v) {
            record("distanceFill");
            EXPECT_TRUE(sameBits(v, model.distanceFill()));
        });
        QObject::connect(&model, &LabelModel::arrowAngleChanged, &context_, [record, &model](const Angle& v) {
            record("arrowAngle");
            EXPECT_EQ(v.has_value(), model.arrowAngle().has_value());
        });
    }

    std::vector<std::string> seen;
    std::vector<Snapshot> states;

private:
    QObject context_;
};

TEST(LabelModel, StartsNotHereWithoutArrowOrNameAndEmpty)
{
    LabelModel model(QStringLiteral("Studio · #0042 · 2560×1440"));
    EXPECT_EQ(model.text(), QStringLiteral("Studio · #0042 · 2560×1440"));
    expectValues(model, {});
}

TEST(LabelModel, UpdateAssignsAndAnnouncesOnlyWhatChanged)
{
    const Values elsewhere{false, "Left", 0.25, 1.0};
    const Values here{true, nullptr, 0, std::nullopt};
    // U+00E9 against e + U+0301: the same name, spelt in two ways.
    const char* composed = "Caf\u00e9";
    const char* decomposed = "Cafe\u0301";
    const struct
    {
        const char* label;
        Values before;
        Values after;
        std::vector<std::string> seen;
    } cases[] = {
        {"the fresh values again", {}, {}, {}},
        {"the current values again", elsewhere, elsewhere, {}},
        {"only the distance", elsewhere, {false, "Left", 0.26, 1.0}, {"distanceFill"}},
        {"the distance by its last bit",
         elsewhere,
         {false, "Left", std::nextafter(0.25, 1.0), 1.0},
         {"distanceFill"}},
        {"a NaN distance never equals itself", {false, {}, nan, {}}, {false, {}, nan, {}}, {"distanceFill"}},
        {"a NaN distance replaced", {false, {}, nan, {}}, {}, {"distanceFill"}},
        {"positive and negative zero are equal", {}, {false, {}, -0.0, {}}, {}},
        {"an angle appears", {}, {false, {}, 0, 0.0}, {"arrowAngle"}},
        {"an angle goes", {false, {}, 0, 0.0}, {}, {"arrowAngle"}},
        {"an angle turns", {false, {}, 0, 3.1}, {false, {}, 0, -3.1}, {"arrowAngle"}},
        {"a NaN angle never equals itself", {false, {}, 0, nan}, {false, {}, 0, nan}, {"arrowAngle"}},
        {"a name goes", elsewhere, {false, nullptr, 0.25, 1.0}, {"mouseOnName"}},
        {"a name appears", {}, {false, "Left", 0, {}}, {"mouseOnName"}},
        {"another name", elsewhere, {false, "Right", 0.25, 1.0}, {"mouseOnName"}},
        {"an empty name is a name", {}, {false, "", 0, {}}, {"mouseOnName"}},
        {"a name spelt another way", {false, composed, 0, {}}, {false, decomposed, 0, {}}, {}},
        {"everything, in order", elsewhere, here, {"isHere", "mouseOnName", "distanceFill", "arrowAngle"}},
        {"everything back, in order", here, elsewhere, {"isHere", "mouseOnName", "distanceFill", "arrowAngle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LabelModel model(QStringLiteral("Main"));
        apply(model, c.before);
        Recorder recorder(model);
        apply(model, c.after);
        EXPECT_EQ(recorder.seen, c.seen);
        // Every observer reads the whole new state, never a mix of old and
        // new values: a badge leaving the pointer must not look, for a
        // moment, like one that has never seen it.
        for (const Snapshot& state : recorder.states)
            expectHolds(state, c.after);

        // An equivalent spelling leaves the stored one in place.
        expectValues(model, c.seen.empty() ? c.before : c.after);
        EXPECT_EQ(model.text(), QStringLiteral("Main"));
    }
}

TEST(LabelModel, AnUnchangedUpdateAllocatesNothing)
{
    LabelModel model(QStringLiteral("Main"));
    // Observed the way a badge is observed.
    Theme theme(test::defaults());
    FrameClock clock;
    LabelView view(model, theme, clock, false);
    const Name pointerOn = QStringLiteral("Left · #0001 · 1920×1080");
    model.update(false, pointerOn, 0.5, 2.0);
    const Name sameName = QString(*pointerOn); // equal text, shared data

    const long before = allocationsOnThisThread;
    for (int i = 0; i < 1000; ++i)
        model.update(false, sameName, 0.5, 2.0);
    EXPECT_EQ(allocationsOnThisThread - before, 0);

    // The counter does see allocations (a call, which unlike a new
    // expression the compiler may not leave out).
    ::operator delete(::operator new(8));
    EXPECT_EQ(allocationsOnThisThread - before, 1);
}

} // namespace
} // namespace vantora
