/*
 * Builds real QMenus, lets ShellMenu::layout write each as JSON and compares that with a short
 * expected form; then follows the ids in the JSON back to actions through ShellMenu::find. A
 * case's build function fills a menu, layout turns it into bytes, itemsOf parses them, essentials
 * strips ids and usual values, and compact makes text of both sides. The id tests change, move,
 * hide or delete actions after a layout was taken, so the order of layout and change is part of
 * what they check.
 */
#include "platform/gnome/ShellMenu.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace vantora {
namespace {

// Keys an item carries whatever their values. A submenu's items key is left out, since a plain
// item has none.
const QStringList allKeys{QStringLiteral("id"),        QStringLiteral("text"),     QStringLiteral("enabled"),
                          QStringLiteral("checkable"), QStringLiteral("checked"),  QStringLiteral("separator"),
                          QStringLiteral("shortcut")};

// The layout without ids and without the keys at their usual values, so a
// case reads as what sets its items apart; fails on an item missing a key.
QJsonArray essentials(const QJsonArray& items)
{
    // Text is not among these, so a separator's empty text stays in the short form:
    // {"text":"","separator":true}.
    const QJsonObject usual{{QStringLiteral("enabled"), true},
                            {QStringLiteral("checkable"), false},
                            {QStringLiteral("checked"), false},
                            {QStringLiteral("separator"), false},
                            {QStringLiteral("shortcut"), QString()}};
    QJsonArray out;
    for (const QJsonValue& value : items) {
        QJsonObject item = value.toObject();
        // Runs before anything is removed, as afterwards a missing key would look the same as one
        // at its usual value.
        for (const QString& key : allKeys)
            EXPECT_TRUE(item.contains(key)) << key.toStdString() << " missing in "
                                            << QJsonDocument(item).toJson(QJsonDocument::Compact).toStdString();
        item.remove(QStringLiteral("id"));
        for (auto it = usual.begin(); it != usual.end(); ++it)
            if (item.value(it.key()) == it.value())
                item.remove(it.key());
        // Submenus are shortened the same way at every depth. Without the check the assignment
        // would add an empty items array to plain items, and they would look like submenus.
        if (item.contains(QStringLiteral("items")))
            item[QStringLiteral("items")] = essentials(item.value(QStringLiteral("items")).toArray());
        out.append(item);
    }
    return out;
}

std::string compact(const QJsonArray& items)
{
    // QJsonObject keeps its keys sorted, so both sides come out in one order however a case writes
    // them, and a mismatch shows as two lines of text.
    return QJsonDocument(items).toJson(QJsonDocument::Compact).toStdString();
}

QJsonArray itemsOf(const QByteArray& layout)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(layout, &error);
    // EXPECT rather than ASSERT, which needs a function returning void. On bad JSON the failure is
    // recorded and an empty array goes back.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << layout.toStdString();
    EXPECT_EQ(document.object().keys(), QStringList{QStringLiteral("items")});
    return document.object().value(QStringLiteral("items")).toArray();
}

QAction* add(QMenu& menu, const QString& text)
{
    return menu.addAction(text);
}

struct Case
{
    const char* name;
    std::function<void(QMenu&)> build;
    const char* expected;
};

TEST(ShellMenu, LayoutShowsTheMenuAsQMenuDrawsIt)
{
    const Case cases[] = {
        {"empty", [](QMenu&) {}, "[]"},
        {"mnemonics go, a doubled ampersand stays one",
         [](QMenu& m) {
             add(m, QStringLiteral("&Identify Displays"));
             add(m, QStringLiteral("Salt && Pepper"));
             // Read from the left: the first two ampersands make one, the third marks B as the
             // mnemonic, which leaves &Both.
             add(m, QStringLiteral("&&&Both"));
             // A lone ampersand at the end has no letter to mark; it goes and the space before it
             // stays.
             add(m, QStringLiteral("Ends in &"));
         },
         R"([{"text":"Identify Displays"},{"text":"Salt & Pepper"},{"text":"&Both"},{"text":"Ends in "}])"},
        {"title and notice lines are disabled; checks carry their state",
         [](QMenu& m) {
             add(m, QStringLiteral("Vantora 1.0"))->setEnabled(false);
             add(m, QStringLiteral("Taken by another app, use the menu: Ctrl+Alt+Super+I"))->setEnabled(false);
             QAction* on = add(m, QStringLiteral("Corner Badges"));
             on->setCheckable(true);
             on->setChecked(true);
             QAction* off = add(m, QStringLiteral("Mini Badges"));
             off->setCheckable(true);
             QAction* uncheckable = add(m, QStringLiteral("Checked but not checkable"));
             // Expected without the checked key: a tick counts on a checkable item alone.
             uncheckable->setChecked(true);
         },
         R"([{"text":"Vantora 1.0","enabled":false},
             {"text":"Taken by another app, use the menu: Ctrl+Alt+Super+I","enabled":false},
             {"text":"Corner Badges","checkable":true,"checked":true},
             {"text":"Mini Badges","checkable":true},
             {"text":"Checked but not checkable"}])"},
        {"shortcuts as GNOME writes them; text after a tab is one",
         [](QMenu& m) {
             add(m, QStringLiteral("Identify"))->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_I));
             // A sequence of two chords is one shortcut, its parts joined by a comma. Qt's META is
             // written Super, and Shift comes before it although the code names META first.
             add(m, QStringLiteral("Two chords"))
                 ->setShortcut(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_F5, Qt::CTRL | Qt::Key_Space));
             add(m, QStringLiteral("Open\tCtrl+O"));
             // A shortcut that is set wins over the text after the tab, which is cut off either
             // way.
             QAction* both = add(m, QStringLiteral("Save\tignored"));
             both->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
         },
         R"([{"text":"Identify","shortcut":"Ctrl+Alt+Super+I"},{"text":"Two chords","shortcut":"Shift+Super+F5, Ctrl+Space"},
             {"text":"Open","shortcut":"Ctrl+O"},{"text":"Save","shortcut":"Ctrl+Shift+S"}])"},
        {"hidden items go, and the separators QMenu would not draw",
         [](QMenu& m) {
             // With the hidden items out, this separator leads the menu and the last one ends it,
             // so both go; the three between A and B become one, even though a hidden item stands
             // among them.
             m.addSeparator();
             add(m, QStringLiteral("Hidden first"))->setVisible(false);
             add(m, QStringLiteral("A"));
             m.addSeparator();
             m.addSeparator();
             add(m, QStringLiteral("Hidden between"))->setVisible(false);
             m.addSeparator();
             add(m, QStringLiteral("B"));
             m.addSeparator();
             add(m, QStringLiteral("Hidden last"))->setVisible(false);
         },
         R"([{"text":"A"},{"text":"","separator":true},{"text":"B"}])"},
        {"separators that do not collapse all stay",
         [](QMenu& m) {
             m.setSeparatorsCollapsible(false);
             m.addSeparator();
             add(m, QStringLiteral("A"));
             m.addSeparator();
         },
         R"([{"text":"","separator":true},{"text":"A"},{"text":"","separator":true}])"},
        {"a section title is a separator with its text",
         [](QMenu& m) {
             add(m, QStringLiteral("A"));
             m.addSection(QStringLiteral("&Links"));
             add(m, QStringLiteral("B"));
         },
         R"([{"text":"A"},{"text":"Links","separator":true},{"text":"B"}])"},
        {"submenus recursively, a disabled or hidden one as such",
         [](QMenu& m) {
             QMenu* links = m.addMenu(QStringLiteral("&Halcott"));
             add(*links, QStringLiteral("Support"));
             links->addSeparator();
             QMenu* deeper = links->addMenu(QStringLiteral("More"));
             add(*deeper, QStringLiteral("Terms"))->setEnabled(false);
             QMenu* off = m.addMenu(QStringLiteral("Off"));
             // Disabling a QMenu also disables its menuAction, the entry the parent shows. Inside
             // keeps its own enabled state and is still listed.
             off->setEnabled(false);
             add(*off, QStringLiteral("Inside"));
             m.addMenu(QStringLiteral("Hidden"))->menuAction()->setVisible(false);
             m.addMenu(QStringLiteral("Empty"));
         },
         R"([{"text":"Halcott","items":[{"text":"Support"},{"text":"","separator":true},
               {"text":"More","items":[{"text":"Terms","enabled":false}]}]},
             {"text":"Off","enabled":false,"items":[{"text":"Inside"}]},
             {"text":"Empty","items":[]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        c.build(menu);
        const QJsonArray expected = QJsonDocument::fromJson(QByteArray("{\"items\":") + c.expected + "}")
                                        .object()
                                        .value(QStringLiteral("items"))
                                        .toArray();
        // Text that does not parse also gives an empty array, so a typo in a case could pass for
        // an empty menu. Just the literal [] may be empty.
        ASSERT_FALSE(expected.isEmpty() && QByteArray(c.expected) != "[]") << "bad expectation";
        const QByteArray layout = ShellMenu::layout(menu);
        EXPECT_EQ(compact(essentials(itemsOf(layout))), compact(expected)) << layout.toStdString();
    }
}

// Every id in the layout, in order, submenus included.
void collectIds(const QJsonArray& items, QStringList& ids)
{
    for (const QJsonValue& value : items) {
        ids.append(value.toObject().value(QStringLiteral("id")).toString());
        // An item without items gives an empty array here, which ends the descent. A submenu's own
        // id comes before those of its contents.
        collectIds(value.toObject().value(QStringLiteral("items")).toArray(), ids);
    }
}

QStringList idsOf(const QMenu& menu)
{
    QStringList ids;
    collectIds(itemsOf(ShellMenu::layout(menu)), ids);
    return ids;
}

TEST(ShellMenu, AnActionKeepsItsIdWhileItLivesAndNoOtherGetsIt)
{
    QMenu menu;
    QAction* first = add(menu, QStringLiteral("First"));
    QMenu* sub = menu.addMenu(QStringLiteral("Sub"));
    add(*sub, QStringLiteral("Inner"));
    auto* doomed = new QAction(QStringLiteral("Doomed"), &menu);
    menu.addAction(doomed);

    // In order: First 0, Sub 1, Inner 2, Doomed 3. Inner counts though it sits in the submenu,
    // hence four ids from three entries.
    const QStringList before = idsOf(menu);
    ASSERT_EQ(before.size(), 4);
    EXPECT_EQ(std::set<QString>(before.begin(), before.end()).size(), 4u) << before.join(u',').toStdString();
    for (const QString& id : before)
        EXPECT_FALSE(id.isEmpty());

    // Text, state and place change; the ids do not.
    first->setText(QStringLiteral("Renamed"));
    first->setEnabled(false);
    // Inserting an action the menu already holds moves it. Doomed now stands before First, so the
    // order becomes 3, 0, 1, 2.
    menu.insertAction(first, doomed);
    QStringList again = idsOf(menu);
    EXPECT_EQ(again, (QStringList{before[3], before[0], before[1], before[2]}));

    const QString doomedId = before[3];
    delete doomed;
    // A new action may be given the memory just freed, so an id made from the address could come
    // back here; five of them make that likelier.
    for (int i = 0; i < 5; ++i)
        add(menu, QStringLiteral("New"));
    const QStringList after = idsOf(menu);
    EXPECT_FALSE(after.contains(doomedId));
    EXPECT_EQ(std::set<QString>(after.begin(), after.end()).size(), std::size_t(after.size()));

    // Another menu never hands out one of these either.
    QMenu other;
    add(other, QStringLiteral("Elsewhere"));
    EXPECT_FALSE(before.contains(idsOf(other).value(0)));
}

TEST(ShellMenu, FindGivesOnlyWhatTheUserMayChoose)
{
    QMenu menu;
    QAction* plain = add(menu, QStringLiteral("Plain"));
    QAction* check = add(menu, QStringLiteral("Check"));
    check->setCheckable(true);
    QAction* disabled = add(menu, QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    menu.addSeparator();
    QMenu* sub = menu.addMenu(QStringLiteral("Sub"));
    QAction* inner = add(*sub, QStringLiteral("Inner"));
    QMenu* offSub = menu.addMenu(QStringLiteral("Off"));
    add(*offSub, QStringLiteral("Behind a disabled submenu"));
    QAction* hidden = add(menu, QStringLiteral("Hidden later"));

    // Taken while Off is enabled and Hidden later is visible, so both can be looked up. The places
    // are Plain 0, Check 1, Disabled 2, the separator 3, Sub 4, Off 5, Hidden later 6.
    const QByteArray layout = ShellMenu::layout(menu);
    const QJsonArray items = itemsOf(layout);
    // Searches one level, which is why the submenus' items are passed in on their own.
    const auto idOf = [&](const QString& text, const QJsonArray& in) {
        for (const QJsonValue& value : in)
            if (value.toObject().value(QStringLiteral("text")).toString() == text)
                return value.toObject().value(QStringLiteral("id")).toString();
        ADD_FAILURE() << text.toStdString() << " not in " << layout.toStdString();
        return QString();
    };
    const QJsonArray subItems = items[4].toObject().value(QStringLiteral("items")).toArray();
    const QJsonArray offItems = items[5].toObject().value(QStringLiteral("items")).toArray();

    EXPECT_EQ(ShellMenu::find(menu, idOf(QStringLiteral("Plain"), items)), plain);
    EXPECT_EQ(ShellMenu::find(menu, idOf(QStringLiteral("Check"), items)), check);
    EXPECT_EQ(ShellMenu::find(menu, idOf(QStringLiteral("Inner"), subItems)), inner);
    EXPECT_EQ(ShellMenu::find(*sub, idOf(QStringLiteral("Inner"), subItems)), inner);

    // The ids were handed out before these changes; find has to go by the menu as it is now, not
    // as it was laid out.
    offSub->setEnabled(false);
    hidden->setVisible(false);
    const QString separatorId = items[3].toObject().value(QStringLiteral("id")).toString();
    ASSERT_TRUE(items[3].toObject().value(QStringLiteral("separator")).toBool());
    // The first five ids belong to real items that cannot be chosen; the last three were taken
    // from no layout.
    const struct
    {
        const char* why;
        QString id;
    } refused[] = {
        {"disabled", idOf(QStringLiteral("Disabled"), items)},
        {"separator", separatorId},
        {"submenu", idOf(QStringLiteral("Sub"), items)},
        {"behind a disabled submenu", idOf(QStringLiteral("Behind a disabled submenu"), offItems)},
        {"hidden since", idOf(QStringLiteral("Hidden later"), items)},
        {"unknown", QStringLiteral("999999999")},
        {"empty", QString()},
        {"not a number", QStringLiteral("Plain")},
    };
    for (const auto& r : refused)
        EXPECT_EQ(ShellMenu::find(menu, r.id), nullptr) << r.why;

    // Gone with its action: the old id finds nothing.
    const QString plainId = idOf(QStringLiteral("Plain"), items);
    delete plain;
    EXPECT_EQ(ShellMenu::find(menu, plainId), nullptr);
}

} // namespace
} // namespace vantora
