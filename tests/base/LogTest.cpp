#include "base/Log.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(Log, EachCallWritesOneWholeLineWhateverTheMessageHolds)
{
    const struct
    {
        const char* label;
        QString message;
        QString line;
    } cases[] = {
        {"NUL", QStringView(u"before\0after", 12).toString(), QStringLiteral("Vantora: before\\x00after")},
        {"line breaks", QStringLiteral("one\ntwo\r\n"), QStringLiteral("Vantora: one\\x0atwo\\x0d\\x0a")},
        {"terminal escape and C1 controls", QStringLiteral("\x1b[2J\u0085\u009b"),
         QStringLiteral("Vantora: \\x1b[2J\\x85\\x9b")},
        {"other text as it is", QStringLiteral("caf\u00e9 \uFFFD \\x41"), QStringLiteral("Vantora: caf\u00e9 \uFFFD \\x41")},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases)
        Log::write(c.message);
    const QString written = QString::fromStdString(testing::internal::GetCapturedStderr());

    QStringList expected;
    for (const auto& c : cases)
        expected.append(c.line);
    EXPECT_EQ(written, expected.join(u'\n') + u'\n');
}

} // namespace
} // namespace vantora
