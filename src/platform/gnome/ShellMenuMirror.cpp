/*
 * Mirrors a QMenu into the shell extension and brings the choices made there back. An event filter
 * on the menu and its submenus turns item changes into starts of a zero-length timer, whose
 * timeout sends the complete layout. In the other direction activated() looks an id up in the live
 * menu and triggers the item, and opening() lets the program refresh its items first.
 */
#include "platform/gnome/ShellMenuMirror.h"

#include "platform/gnome/ShellExtension.h"
#include "platform/gnome/ShellMenu.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>

namespace vantora {

ShellMenuMirror::ShellMenuMirror(ShellExtension& extension, QMenu& menu, QObject* parent)
    : QObject(parent)
    , extension_(extension)
    , menu_(&menu)
{
    // Starting a pending timer again replaces its timeout, so ten changes made in one go cause one
    // send, after the program is back in its event loop.
    send_.setSingleShot(true);
    send_.setInterval(0);
    connect(&send_, &QTimer::timeout, this, &ShellMenuMirror::send);
    connect(&extension_, &ShellExtension::presenceChanged, this, [this] {
        if (extension_.present())
            send_.start();
    });
    connect(&extension_, &ShellExtension::menuActivated, this, &ShellMenuMirror::activated);
    connect(&extension_, &ShellExtension::menuOpening, this, &ShellMenuMirror::opening);
    watch(menu);
    send_.start();
}

// Items added, changed or removed come to the menu holding them as events.
void ShellMenuMirror::watch(QMenu& menu)
{
    // Qt keeps one entry per filter object, so watching a submenu again after it was taken out and
    // added back does not double its events.
    menu.installEventFilter(this);
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            watch(*sub);
    }
}

bool ShellMenuMirror::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
        // A submenu that comes with the new item has no filter yet; without this its later changes
        // would go unnoticed.
        if (QMenu* sub = static_cast<QActionEvent*>(event)->action()->menu())
            watch(*sub);
        send_.start();
        break;
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
        send_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ShellMenuMirror::send()
{
    if (menu_ && extension_.present())
        extension_.setMenu(ShellMenu::layout(*menu_));
}

void ShellMenuMirror::activated(const QString& id)
{
    if (!menu_)
        return;
    QAction* action = ShellMenu::find(*menu_, id);
    // The choice may refer to a layout older than the latest change, so the item's present state
    // decides, not the one shown.
    if (action && action->isEnabled() && !action->menu() && !action->isSeparator())
        action->trigger();
}

// The program brings its items up to date as it would before showing the
// menu itself; what changes reaches the open top-bar menu.
void ShellMenuMirror::opening()
{
    if (menu_)
        Q_EMIT menu_->aboutToShow();
}

} // namespace vantora
