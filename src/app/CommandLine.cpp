/*
 * Turns the program's arguments into one Action or an error line, and composes the help and
 * version texts. Both parse() and help() walk the same option table, so an entry added there is
 * accepted and listed alike. The functions only return texts and actions; printing and acting are
 * left to the caller. An unknown argument passes through echoed() before it is quoted in an error.
 */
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

// The size is spelled out: a count above the number of entries would leave rows with a null name
// and the action run. The texts are only marked for translation here; help() translates them.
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

// Counted in UTF-16 units, as QString::size() does, with the ellipsis included.
constexpr qsizetype echoLimit = 80;

QString visible(char32_t c)
{
    switch (c) {
    case U'\n':
        return QStringLiteral("\\n");
    case U'\r':
        return QStringLiteral("\\r");
    case U'\t':
        return QStringLiteral("\\t");
    default:
        return c < 0x100 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'))
                         : QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
}

// An argument as it may go to the terminal: escape sequences and text
// direction overrides in it would act on the terminal rather than show.
QString echoed(const QString& argument)
{
    QString shown;
    bool cut = false;
    // Whole code points, so that a surrogate pair is neither split nor put in the wrong category.
    for (const char32_t c : argument.toUcs4()) {
        const auto category = QChar::category(c);
        const bool control = category == QChar::Other_Control || category == QChar::Other_Format;
        const QString piece = control ? visible(c) : QString::fromUcs4(&c, 1);
        // One unit stays free for the ellipsis, and a piece goes in whole or not at all, so no
        // escape is cut in half. 79 plain characters pass unchanged; with 80, the last gives way
        // to the ellipsis.
        if (shown.size() + piece.size() > echoLimit - 1) {
            cut = true;
            break;
        }
        shown += piece;
    }
    if (cut)
        shown += QChar(0x2026);
    return shown;
}

} // namespace

Expected<Action, QString> parse(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return Action::run;
    // Even the same option given twice is refused.
    if (arguments.size() > 1)
        return unexpected(QCoreApplication::translate("CommandLine", "vantora: one option at a time; try 'vantora --help'"));
    for (const Option& option : options) {
        if (arguments.first() == QLatin1String(option.name))
            return option.action;
    }
    return unexpected(
        QCoreApplication::translate("CommandLine", "vantora: unknown option '%1'; try 'vantora --help'").arg(echoed(arguments.first())));
}

QString help()
{
    QString text = QCoreApplication::translate(
        "CommandLine",
        "Usage: vantora [option]\n"
        "Shows which display is which and where the pointer is. Without an option it starts in the\n"
        "tray; a copy that already runs is told what to do instead.\n\n");
    // The negative width pads on the right: two spaces and 17 places put each description in
    // column 20, and the longest name, --toggle-badges, takes 15 of them.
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
