/*
 * Checks a scanner that validates a JSON text and cuts its top-level object into members without
 * decoding them. The outcome is one problem value: none, text that is not JSON, valid JSON that is
 * not an object, or nesting beyond the limit the caller passes. Keys and values come back as the
 * bytes that stood in the source.
 */
#include "platform/JsonScan.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using JsonScan::Problem;

TEST(JsonScan, TellsJsonFromWhatIsNot)
{
    // The texts are byte arrays so that broken UTF-8 can be passed in. The last of the byte
    // sequences would encode U+110000, one past the end of Unicode. Anything but white space after
    // the closing brace makes the whole text not JSON.
    const struct
    {
        QByteArray text;
        Problem problem;
    } cases[] = {
        {"{}", Problem::none},
        {" \t\r\n{ } \n", Problem::none},
        {R"({"a": [1, -0.5e+10, 0, 2E3, true, false, null, "x\"\\\/\b\f\n\r\tA"], "b": {}})", Problem::none},
        {"{\"gr\xC3\xBC\xC3\x9F\xE2\x82\xAC \xF0\x9F\x98\x80\": 1}", Problem::none},
        {"[1, 2]", Problem::notObject},
        {R"("text")", Problem::notObject},
        {"7", Problem::notObject},
        {"", Problem::notJson},
        {"{", Problem::notJson},
        {R"({"a": tru})", Problem::notJson},
        {R"({"a": 1,})", Problem::notJson},
        {R"({"a" 1})", Problem::notJson},
        {R"({a: 1})", Problem::notJson},
        {R"({"a": 01})", Problem::notJson},
        {R"({"a": 1.})", Problem::notJson},
        {R"({"a": .5})", Problem::notJson},
        {R"({"a": +1})", Problem::notJson},
        {R"({"a": 1e})", Problem::notJson},
        {R"({"a": "\x"})", Problem::notJson},
        {R"({"a": "\u12G4"})", Problem::notJson},
        {"{\"a\": \"line\nbreak\"}", Problem::notJson},
        {"{\"a\": \"\xC3\"}", Problem::notJson},         // a cut sequence
        {"{\"a\": \"\xC0\xAF\"}", Problem::notJson},     // overlong
        {"{\"a\": \"\xED\xA0\x80\"}", Problem::notJson}, // a surrogate
        {"{\"a\": \"\xF4\x90\x80\x80\"}", Problem::notJson},
        {R"({"a": 1} {})", Problem::notJson},
        {R"({"a": [1, 2})", Problem::notJson},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonScan::scan(c.text, 256).problem, c.problem) << c.text.toStdString();
}

TEST(JsonScan, GivesTheMembersOfTheObjectAsWritten)
{
    // Keys keep their quotes and escapes, and values keep their inner double spaces, while white
    // space around them is dropped. The brace and the comma inside strings must not end a value.
    const JsonScan::Result result
        = JsonScan::scan(R"( { "a" :  [1,  {"x": "}"}] , "b\"c": "d,e", "n": 123456789012345678901234 } )", 256);
    ASSERT_EQ(result.problem, Problem::none);
    ASSERT_EQ(result.members.size(), 3u);
    EXPECT_EQ(result.members[0].key, R"("a")");
    EXPECT_EQ(result.members[0].value, R"([1,  {"x": "}"}])");
    EXPECT_EQ(result.members[1].key, R"("b\"c")");
    EXPECT_EQ(result.members[1].value, R"("d,e")");
    // Kept as text, all 24 digits survive; a double or a 64-bit integer could not hold them.
    EXPECT_EQ(result.members[2].value, "123456789012345678901234");
}

TEST(JsonScan, NestingBeyondTheLimitIsRefusedHoweverDeep)
{
    // The outer object counts as a level too: nine lists make ten levels, which a limit of 10
    // still allows, and ten lists make eleven.
    const auto nested = [](int lists) { return "{\"a\": " + QByteArray(lists, '[') + QByteArray(lists, ']') + "}"; };
    EXPECT_EQ(JsonScan::scan(nested(9), 10).problem, Problem::none);
    EXPECT_EQ(JsonScan::scan(nested(10), 10).problem, Problem::tooDeep);
    // A scanner that recursed through every level before checking would risk running out of stack
    // here.
    EXPECT_EQ(JsonScan::scan(nested(1000000), 256).problem, Problem::tooDeep);
    // Neither closed nor an object, yet reported as too deep: the limit is hit before the other
    // problems are.
    EXPECT_EQ(JsonScan::scan(QByteArray(1000000, '['), 256).problem, Problem::tooDeep);
}

} // namespace
} // namespace vantora
