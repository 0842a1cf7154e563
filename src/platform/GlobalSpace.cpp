/*
 * Anchors the conversion to the primary screen's geometry; without a screen both offsets are 0.
 */
#include "platform/GlobalSpace.h"

#include <QGuiApplication>
#include <QScreen>

namespace vantora {

GlobalSpace GlobalSpace::current()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return GlobalSpace(primary ? primary->geometry() : QRect());
}

} // namespace vantora
