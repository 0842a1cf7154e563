#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using CommandLine::Action;

TEST(CommandLine, TakesOneKnownOptionAndRefusesEverythingElse)
{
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
        ASSERT_TRUE(parsed) << arguments.join(u' ').toStdString();
        EXPECT_EQ(*parsed, action);
    }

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

TEST(CommandLine, HelpNamesEveryOption)
{
    for (const char* option : {"--identify", "--toggle-badges", "--show-menu", "--quit", "--help", "--version"})
        EXPECT_TRUE(CommandLine::help().contains(QLatin1String(option))) << option;
    EXPECT_TRUE(CommandLine::version().startsWith(QStringLiteral("Vantora ")));
}

} // namespace
} // namespace vantora
