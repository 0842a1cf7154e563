/*
 * Decides whether a sway configuration text binds a Qt key combination, by bringing both sides to
 * one comparable form. The combination is spelled in sway's notation and parsed into a modifier
 * mask and a key; the text is cut into logical lines, and the keys of its bindings go through the
 * same parser. One scanner carries variables and open blocks from line to line, so it must see the
 * lines in file order, and the search ends at the first match.
 */
#include "platform/wayland/SwayBindings.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace vantora::SwayBindings {

namespace {

// A combination reduced to compare: a modifier mask as sway's, and the key.
struct Chord
{
    unsigned modifiers = 0;
    QString key;

    friend bool operator==(const Chord&, const Chord&) = default;
};

// One bit each, so order, repeats and aliases vanish when they are combined: Ctrl+Mod1 and
// Alt+Control both give 4 | 8 = 12.
enum Modifier : unsigned { shift = 1, lock = 2, ctrl = 4, mod1 = 8, mod2 = 16, mod3 = 32, mod4 = 64, mod5 = 128 };

std::optional<unsigned> modifierNamed(const QString& name)
{
    static const std::map<QString, unsigned> names{
        {QStringLiteral("shift"), shift}, {QStringLiteral("lock"), lock},  {QStringLiteral("ctrl"), ctrl},
        {QStringLiteral("control"), ctrl}, {QStringLiteral("mod1"), mod1}, {QStringLiteral("alt"), mod1},
        {QStringLiteral("mod2"), mod2},    {QStringLiteral("mod3"), mod3}, {QStringLiteral("mod4"), mod4},
        {QStringLiteral("mod5"), mod5},
    };
    const auto it = names.find(name.toLower());
    return it == names.end() ? std::nullopt : std::optional(it->second);
}

// The last part is the key and those before it must name modifiers: "Mod4+Shift+I" gives 64 | 1 =
// 65 and "i". An unknown modifier or an empty key gives nothing, which never equals a wanted
// chord.
std::optional<Chord> chordOf(const QString& keys)
{
    Chord chord;
    const QStringList parts = keys.split(QLatin1Char('+'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].startsWith(QLatin1String("Group"), Qt::CaseInsensitive))
            continue;
        const auto modifier = modifierNamed(parts[i]);
        if (!modifier)
            return std::nullopt;
        chord.modifiers |= *modifier;
    }
    // Keysym names differ only in case for the letters' upper and lower
    // forms, which sit on one key.
    chord.key = parts.last().toLower();
    return chord.key.isEmpty() ? std::nullopt : std::optional(chord);
}

using Variables = std::vector<std::pair<QString, QString>>;

QString substituted(QString text, const Variables& variables)
{
    // Longest names first, so $mod does not eat the start of $mode.
    for (const auto& [name, value] : variables)
        text.replace(name, value);
    return text;
}

// The logical lines: comments dropped, continued lines joined.
QStringList logicalLines(const QString& config)
{
    QStringList lines;
    QString current;
    for (const QString& raw : config.split(QLatin1Char('\n'))) {
        QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.endsWith(QLatin1Char('\\'))) {
            // The space takes the place of the backslash, so the words on either side of the break
            // stay apart.
            current += line.chopped(1) + QLatin1Char(' ');
            continue;
        }
        lines.push_back((current + line).trimmed());
        current.clear();
    }
    return lines;
}

// The combination of "[flags] keys command", the flags skipped.
QString keysOfBinding(const QStringList& words)
{
    for (const QString& word : words) {
        if (!word.startsWith(QLatin1String("--")))
            return word;
    }
    return {};
}

// Reads a configuration line by line for bindings of the default mode.
class DefaultModeScan
{
public:
    explicit DefaultModeScan(Chord wanted)
        : wanted_(std::move(wanted))
    {
    }

    // Whether the line binds the wanted chord.
    bool binds(const QString& line)
    {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        const QStringList raw = line.split(space, Qt::SkipEmptyParts);
        if (raw.isEmpty() || setVariable(raw))
            return false;
        const QStringList words = substituted(line, variables_).split(space, Qt::SkipEmptyParts);
        if (otherModeDepth_ > 0) {
            // Blocks nested in another mode count too: a line ending in "{" adds one, a lone "}"
            // takes one away, and no line matches until the depth is back to zero.
            otherModeDepth_ += int(line.endsWith(QLatin1Char('{'))) - int(line == QLatin1String("}"));
            return false;
        }
        if (inBindBlock_) {
            // Lines in a bindsym block start with their flags or keys, without the word bindsym;
            // the closing brace ends the block and binds nothing.
            inBindBlock_ = line != QLatin1String("}");
            return inBindBlock_ && chordOf(keysOfBinding(words)) == wanted_;
        }
        if (words.front() == QLatin1String("mode") && line.endsWith(QLatin1Char('{')))
            otherModeDepth_ = 1;
        if (words.front() != QLatin1String("bindsym"))
            return false;
        // A trailing "{" opens a block whose bindings follow on later lines; otherwise the keys
        // stand on this line, after the word bindsym.
        inBindBlock_ = words.last() == QLatin1String("{");
        return !inBindBlock_ && chordOf(keysOfBinding(words.sliced(1))) == wanted_;
    }

private:
    // Values are expanded as they are stored: with $a set to Mod4, "set $b $a+Shift" stores
    // Mod4+Shift, so using $b needs no second lookup.
    bool setVariable(const QStringList& raw)
    {
        if (otherModeDepth_ > 0 || inBindBlock_ || raw.size() < 3 || raw[0] != QLatin1String("set")
            || !raw[1].startsWith(QLatin1Char('$')))
            return false;
        // A variable's own name is never replaced, or $mode would become
        // Mod4e once $mod is set.
        variables_.emplace_back(raw[1], substituted(raw.sliced(2).join(QLatin1Char(' ')), variables_));
        // substituted() replaces in stored order, so the order is restored after each addition.
        std::sort(variables_.begin(), variables_.end(),
                  [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return true;
    }

    Chord wanted_;
    Variables variables_;
    int otherModeDepth_ = 0;
    bool inBindBlock_ = false;
};

} // namespace

std::optional<QString> keysOf(QKeyCombination combination)
{
    const Qt::Key key = combination.key();
    QString name;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        name = QChar(u'a' + (key - Qt::Key_A));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        name = QChar(u'0' + (key - Qt::Key_0));
    else
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QStringList parts;
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Mod1");
    // Sway 1.7 has no name "Super"; the logo key is Mod4.
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("Mod4");
    // The key goes last, where chordOf() looks for it.
    parts << name;
    return parts.join(QLatin1Char('+'));
}

// The combination takes the detour through keysOf() so that chordOf() alone defines what counts as
// equal. A key without a name there, such as F1, is reported as not bound.
bool configBinds(const QString& config, QKeyCombination combination)
{
    const std::optional<QString> keys = keysOf(combination);
    const std::optional<Chord> wanted = keys ? chordOf(*keys) : std::nullopt;
    if (!wanted)
        return false;
    DefaultModeScan scan(*wanted);
    const QStringList lines = logicalLines(config);
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return scan.binds(line); });
}

} // namespace vantora::SwayBindings
