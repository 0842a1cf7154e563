#include "platform/gnome/ShellMenu.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMenu>

#include <atomic>
#include <utility>

namespace vantora::ShellMenu {

namespace {

constexpr const char* idProperty = "vantoraShellMenuId";
// A menu that holds itself somewhere below would never end.
constexpr int maxDepth = 8;

QString idOf(QAction& action)
{
    // Never reused, so a choice made in a menu the shell still showed after
    // its action went cannot land on a new one.
    static std::atomic<quint64> next{1};
    QVariant id = action.property(idProperty);
    if (!id.isValid()) {
        id = QString::number(next++);
        action.setProperty(idProperty, id);
    }
    return id.toString();
}

// As QMenu draws it: "&&" is an ampersand, a single "&" marks the next
// letter as the mnemonic and is not drawn.
QString withoutMnemonics(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                plain += text[++i];
            continue;
        }
        plain += text[i];
    }
    return plain;
}

// As GNOME writes a shortcut: Qt's text for the key, after the modifiers in
// the order and with the names the desktop uses (Qt's own puts "Meta"
// first).
QString shortcutText(const QKeySequence& sequence)
{
    QStringList chords;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        QString chord;
        for (const auto& [modifier, name] :
             {std::pair{Qt::ControlModifier, "Ctrl+"}, std::pair{Qt::AltModifier, "Alt+"},
              std::pair{Qt::ShiftModifier, "Shift+"}, std::pair{Qt::MetaModifier, "Super+"}}) {
            if (combination.keyboardModifiers() & modifier)
                chord += QLatin1String(name);
        }
        chords.append(chord + QKeySequence(combination.key()).toString(QKeySequence::NativeText));
    }
    return chords.join(QStringLiteral(", "));
}

// The items QMenu draws: no hidden ones, and with collapsible separators
// none at either end nor two in a row.
QList<QAction*> shownActions(const QMenu& menu)
{
    QList<QAction*> shown;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator() && menu.separatorsCollapsible()
            && (shown.isEmpty() || shown.last()->isSeparator()))
            continue;
        shown.append(action);
    }
    if (menu.separatorsCollapsible() && !shown.isEmpty() && shown.last()->isSeparator())
        shown.removeLast();
    return shown;
}

QJsonArray itemsOf(const QMenu& menu, int depth)
{
    QJsonArray items;
    for (QAction* action : shownActions(menu)) {
        // QMenu shows text after a tab as the shortcut.
        QString text = action->text();
        QString shortcut = shortcutText(action->shortcut());
        if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
            if (shortcut.isEmpty())
                shortcut = text.mid(tab + 1);
            text.truncate(tab);
        }
        const QMenu* submenu = action->menu();
        QJsonObject item{
            {QStringLiteral("id"), idOf(*action)},
            {QStringLiteral("text"), withoutMnemonics(text)},
            {QStringLiteral("enabled"), action->isEnabled() && (!submenu || submenu->isEnabled())},
            {QStringLiteral("checkable"), action->isCheckable()},
            {QStringLiteral("checked"), action->isCheckable() && action->isChecked()},
            {QStringLiteral("separator"), action->isSeparator()},
            {QStringLiteral("shortcut"), shortcut},
        };
        if (submenu && !action->isSeparator())
            item.insert(QStringLiteral("items"), depth < maxDepth ? itemsOf(*submenu, depth + 1) : QJsonArray());
        items.append(item);
    }
    return items;
}

QAction* findIn(const QMenu& menu, const QString& id, int depth)
{
    for (QAction* action : shownActions(menu)) {
        if (const QMenu* submenu = action->menu()) {
            if (depth < maxDepth && action->isEnabled() && submenu->isEnabled())
                if (QAction* found = findIn(*submenu, id, depth + 1))
                    return found;
            continue;
        }
        if (action->isSeparator() || !action->isEnabled())
            continue;
        if (const QVariant own = action->property(idProperty); own.isValid() && own.toString() == id)
            return action;
    }
    return nullptr;
}

} // namespace

QByteArray layout(const QMenu& menu)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), itemsOf(menu, 0)}}).toJson(QJsonDocument::Compact);
}

QAction* find(const QMenu& menu, const QString& id)
{
    return findIn(menu, id, 0);
}

} // namespace vantora::ShellMenu
