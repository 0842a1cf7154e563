#include "app/CommandLine.h"

#include "base/BuildSettings.h"

#include <QCoreApplication>

#include <array>

namespace vantora::CommandLine {

namespace {

struct Option
{
    const char* name;
    Action action;
    const char* what;
};

constexpr std::array<Option, 6> options{{
    {"--identify", Action::identify,
     QT_TRANSLATE_NOOP("CommandLine", "show the identify overlays (starts Vantora if it is not running)")},
    {"--toggle-badges", Action::toggleBadges,
     QT_TRANSLATE_NOOP("CommandLine", "hide the badges, or show them (starts Vantora if it is not running)")},
    {"--show-menu", Action::showMenu,
     QT_TRANSLATE_NOOP("CommandLine", "open Vantora's menu at the pointer (starts Vantora if it is not running)")},
    {"--quit", Action::quit, QT_TRANSLATE_NOOP("CommandLine", "end the running copy")},
    {"--help", Action::help, QT_TRANSLATE_NOOP("CommandLine", "print this help")},
    {"--version", Action::version, QT_TRANSLATE_NOOP("CommandLine", "print the version")},
}};

} // namespace

Expected<Action, QString> parse(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return Action::run;
    if (arguments.size() > 1)
        return unexpected(QCoreApplication::translate("CommandLine", "vantora: one option at a time; try 'vantora --help'"));
    for (const Option& option : options) {
        if (arguments.first() == QLatin1String(option.name))
            return option.action;
    }
    return unexpected(
        QCoreApplication::translate("CommandLine", "vantora: unknown option '%1'; try 'vantora --help'").arg(arguments.first()));
}

QString help()
{
    QString text = QCoreApplication::translate(
        "CommandLine",
        "Usage: vantora [option]\n"
        "Shows which display is which and where the pointer is. Without an option it starts in the\n"
        "tray; a copy that already runs is told what to do instead.\n\n");
    for (const Option& option : options)
        text += QStringLiteral("  %1%2\n")
                    .arg(QLatin1String(option.name), -17)
                    .arg(QCoreApplication::translate("CommandLine", option.what));
    text += QCoreApplication::translate("CommandLine", "\nSettings are kept in $XDG_CONFIG_HOME/vantora/defaults.json.\n");
    return text;
}

QString version()
{
    return QCoreApplication::translate("CommandLine", "Vantora %1 (build %2)\n")
        .arg(QLatin1String(BuildSettings::version), QLatin1String(BuildSettings::buildNumber));
}

} // namespace vantora::CommandLine
