/*
 * Pins down how command-line arguments become either one action or a one-line refusal.
 * CommandLine::parse yields a result that holds an action or an error string, and tables of inputs
 * and expected outcomes are run through it. The first test settles which spellings are accepted,
 * the second what a refusal repeats of an unusual or overlong argument, and the last that the help
 * text mentions the accepted options.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using CommandLine::Action;

TEST(CommandLine, TakesOneKnownOptionAndRefusesEverythingElse)
{
    // An empty argument list is not an error: it stands for a normal run.
    const std::pair<QStringList, Action> known[] = {
        {{}, Action::run},
        {{QStringLiteral("--identify")}, Action::identify},
        {{QStringLiteral("--toggle-badges")}, Action::toggleBadges},
        {{QStringLiteral("--show-menu")}, Action::showMenu},
        {{QStringLiteral("--quit")}, Action::quit},
        {{QStringLiteral("--help")}, Action::help},
        {{QStringLiteral("--version")}, Action::version},
    };
    for (const auto& [arguments, action] : known) {
        const auto parsed = CommandLine::parse(arguments);
        // Has to be an ASSERT, since the next line dereferences the result.
        ASSERT_TRUE(parsed) << arguments.join(u' ').toStdString();
        EXPECT_EQ(*parsed, action);
    }

    // Matching is exact: a single dash, other capitals or an attached "=value" all count as
    // unknown. Two options are refused even when each is valid alone, with a message that names
    // neither.
    const std::pair<QStringList, const char*> refused[] = {
        {{QStringLiteral("--bogus")}, "vantora: unknown option '--bogus'; try 'vantora --help'"},
        {{QStringLiteral("-platform")}, "vantora: unknown option '-platform'; try 'vantora --help'"},
        {{QStringLiteral("--IDENTIFY")}, "vantora: unknown option '--IDENTIFY'; try 'vantora --help'"},
        {{QStringLiteral("--identify=now")}, "vantora: unknown option '--identify=now'; try 'vantora --help'"},
        {{QStringLiteral("--quit"), QStringLiteral("--identify")}, "vantora: one option at a time; try 'vantora --help'"},
    };
    for (const auto& [arguments, error] : refused) {
        const auto parsed = CommandLine::parse(arguments);
        ASSERT_FALSE(parsed) << arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.error(), QString::fromLatin1(error));
        EXPECT_FALSE(parsed.error().contains(u'\n'));
    }
}

// What the terminal is sent of a refused argument: at most 80 characters,
// none of them able to act on the terminal.
TEST(CommandLine, ARefusedArgumentIsEchoedShortAndVisible)
{
    // Cuts the echoed argument out of the refusal by its fixed text on both sides, so each case
    // compares only the escaped part. The checks are EXPECT because a gtest ASSERT returns void
    // and this lambda returns a string.
    const auto echoed = [](const QString& argument) {
        const auto parsed = CommandLine::parse({argument});
        EXPECT_FALSE(parsed);
        const QString error = parsed ? QString() : parsed.error();
        const QString before = QStringLiteral("vantora: unknown option '");
        const QString after = QStringLiteral("'; try 'vantora --help'");
        EXPECT_TRUE(error.startsWith(before) && error.endsWith(after)) << error.toStdString();
        return error.mid(before.size(), error.size() - before.size() - after.size());
    };
    // The limit applies to the escaped text. 79 characters pass whole, while 80 become 79 plus an
    // ellipsis. An escape is never split: "\x1b" takes four characters, so 19 of them make 76, and
    // a twentieth would leave no room for the ellipsis. The literal "\x07" "b" is written in two
    // pieces because C++ would otherwise read the b as another hex digit.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("--a\x1b]0;owned\x07" "b"), QStringLiteral("--a\\x1b]0;owned\\x07b")},
        {QStringLiteral("--x\ny\r\tz\x7f"), QStringLiteral("--x\\ny\\r\\tz\\x7f")},
        {QStringLiteral("--\u009b2J"), QStringLiteral("--\\x9b2J")},
        {QStringLiteral("--\u202Eevil"), QStringLiteral("--\\u{202e}evil")},
        {QStringLiteral("--d\u00e9j\u00e0-vu \U0001F600"), QStringLiteral("--d\u00e9j\u00e0-vu \U0001F600")},
        {QString(79, u'x'), QString(79, u'x')},
        {QString(80, u'x'), QString(79, u'x') + QChar(0x2026)},
        {QString(5000, u'\x1b'), QString(19, u'!').replace(u'!', QStringLiteral("\\x1b")) + QChar(0x2026)},
    };
    for (const auto& [argument, shown] : cases) {
        const QString got = echoed(argument);
        EXPECT_EQ(got, shown) << argument.left(40).toStdString();
        EXPECT_LE(got.size(), 80);
    }
}

TEST(CommandLine, HelpNamesEveryOption)
{
    for (const char* option : {"--identify", "--toggle-badges", "--show-menu", "--quit", "--help", "--version"})
        EXPECT_TRUE(CommandLine::help().contains(QLatin1String(option))) << option;
    EXPECT_TRUE(CommandLine::version().startsWith(QStringLiteral("Vantora ")));
}

} // namespace
} // namespace vantora
