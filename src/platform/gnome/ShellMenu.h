#pragma once

#include <QByteArray>
#include <QString>

class QAction;
class QMenu;

namespace vantora {

// The program's menu as the GNOME Shell extension draws it in the top bar:
// a JSON layout it rebuilds the menu from, and the way back from the id of a
// chosen item to its action.
namespace ShellMenu {

// {"items": [item...]}, an item being {"id", "text", "enabled", "checkable",
// "checked", "separator", "shortcut"}, and "items" for a submenu only. An
// action keeps its id while it lives; no other action ever gets it. Texts
// lose their '&' marks; hidden actions are left out, and so are the
// separators QMenu would not draw.
QByteArray layout(const QMenu& menu);

// The action a choice in the shell names, in the menu or its submenus: only
// one the layout shows and the user may choose (visible, enabled, no
// separator, no submenu); null for any other id.
QAction* find(const QMenu& menu, const QString& id);

} // namespace ShellMenu

} // namespace vantora
