#include "platform/Platform.h"

#include <QCursor>
#include <QMenu>

namespace vantora {

// Where the toolkit knows the pointer and places its own popups.
void Platform::popUpMenu(QMenu& menu)
{
    menu.popup(QCursor::pos());
}

} // namespace vantora
