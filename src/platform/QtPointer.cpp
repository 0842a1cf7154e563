/*
 * Samples the cursor on demand: Qt's position converted to the global space, plus the modifiers
 * held.
 */
#include "platform/QtPointer.h"

#include "platform/GlobalSpace.h"

#include <QCursor>
#include <QGuiApplication>

namespace vantora {

PointerSample QtPointer::read()
{
    return {GlobalSpace::current().fromQt(QPointF(QCursor::pos())), QGuiApplication::queryKeyboardModifiers()};
}

} // namespace vantora
