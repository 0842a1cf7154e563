/*
 * Feeds literal answers to the position reader and a made-up folder layout to the socket lookup,
 * so neither a compositor nor a real socket is needed. The lookup takes its existence check as a
 * function, and the test backs it with a set of paths that grows from step to step.
 */
#include "platform/wayland/HyprlandAnswer.h"

#include <gtest/gtest.h>

#include <set>

namespace vantora {
namespace {

TEST(HyprlandAnswer, ReadsThePositionOfBothForms)
{
    struct Case
    {
        const char* answer;
        std::optional<QPointF> position;
    };
    // The plain form refuses an exponent even for a modest value such as 1e3, and both forms
    // refuse numbers that are far too large. A JSON coordinate has to be a number, not a string
    // holding one.
    const Case cases[] = {
        {"1234, 567", QPointF(1234, 567)},
        {"1234,567\n", QPointF(1234, 567)},
        {"-1920, -40", QPointF(-1920, -40)},
        {"12.5, 7.25", QPointF(12.5, 7.25)},
        {R"({"x": 1234, "y": 567})", QPointF(1234, 567)},
        {R"({"x": -3.5, "y": 0})", QPointF(-3.5, 0)},
        {"", std::nullopt},
        {"unknown request", std::nullopt},
        {"1234", std::nullopt},
        {"1234, 567, 8", std::nullopt},
        {"nan, 5", std::nullopt},
        {"inf, 5", std::nullopt},
        {"1e3, 5", std::nullopt},
        {"99999999999999999999, 5", std::nullopt},
        {R"({"x": 1e300, "y": 5})", std::nullopt},
        {R"({"x": "12", "y": 5})", std::nullopt},
        {R"({"x": 12})", std::nullopt},
        {R"([12, 5])", std::nullopt},
        {"\xff\xfe, 5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HyprlandAnswer::cursorPosition(c.answer), c.position) << c.answer;
}

TEST(HyprlandAnswer, FindsTheSocketOfTheInstance)
{
    // Captured by reference, so a path inserted below is seen by the next lookup.
    std::set<QString> present;
    const auto exists = [&](const QString& path) { return present.contains(path); };
    const QString runtime = QStringLiteral("/run/user/1000");
    const QString signature = QStringLiteral("abc_123");

    EXPECT_EQ(HyprlandAnswer::socketPath(runtime, signature, exists), QString()) << "no socket at all";

    present.insert(QStringLiteral("/tmp/hypr/abc_123/.socket.sock"));
    EXPECT_EQ(HyprlandAnswer::socketPath(runtime, signature, exists), QStringLiteral("/tmp/hypr/abc_123/.socket.sock"))
        << "versions before 0.40";

    // The /tmp path is still in the set, so this checks which of two present sockets wins.
    present.insert(QStringLiteral("/run/user/1000/hypr/abc_123/.socket.sock"));
    EXPECT_EQ(HyprlandAnswer::socketPath(runtime, signature, exists),
              QStringLiteral("/run/user/1000/hypr/abc_123/.socket.sock"))
        << "the runtime folder first";

    // This check says yes to every path, so an empty result can only mean that the signature
    // itself was refused. A signature is used as one folder name; a separator or dots would lead
    // elsewhere.
    for (const char* bad : {"", "..", ".", "../abc_123", "abc/123"})
        EXPECT_EQ(HyprlandAnswer::socketPath(runtime, QString::fromUtf8(bad), [](const QString&) { return true; }),
                  QString())
            << bad;
}

} // namespace
} // namespace vantora
