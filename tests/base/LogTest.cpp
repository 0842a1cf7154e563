/*
 * Tests that a log message cannot break out of its one line, and that standard error is recognised
 * as the journal only on an exact match. Both tests capture standard error, which points it at a
 * file until the captured text is fetched.
 */
#include "base/Log.h"

#include <QStringList>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(Log, EachCallWritesOneWholeLineWhateverTheMessageHolds)
{
    // Control characters become \x and two hex digits. The length 12 is given (6 + 1 + 5) because
    // the text would otherwise end at its NUL. A backslash already in the message is not escaped,
    // so \x41 passes unchanged.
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

// JOURNAL_STREAM names the stream systemd connected to the journal; only a
// standard error that is that very stream goes there already.
TEST(Log, StandardErrorIsTheJournalOnlyWhereJournalStreamNamesIt)
{
    testing::internal::CaptureStderr(); // standard error is now a file of its own
    // Taken after the capture began, since that changes which file the descriptor refers to.
    struct stat err = {};
    ASSERT_EQ(fstat(STDERR_FILENO, &err), 0);
    // The form is device:inode, and both have to match. These strings are named variables because
    // the table keeps pointers into them.
    const std::string itself = std::to_string(err.st_dev) + ":" + std::to_string(err.st_ino);
    const std::string other = std::to_string(err.st_dev) + ":" + std::to_string(err.st_ino + 1);
    const std::string trailing = itself + "x";
    const struct
    {
        const char* label;
        const char* journalStream;
        bool journal;
    } cases[] = {
        {"standard error itself", itself.c_str(), true},
        {"another stream", other.c_str(), false},
        {"unset, as in a terminal", nullptr, false},
        {"empty", "", false},
        {"malformed", "12:", false},
        {"trailing text", trailing.c_str(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Log::isJournalStream(c.journalStream, STDERR_FILENO), c.journal) << c.label;
    testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace vantora
