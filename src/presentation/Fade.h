#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

class QVariantAnimation;

namespace vantora {

class FloatingSurface;

// Animates the opacity of a set of surfaces together, linearly, like one
// animation group. The animation is a child of owner, which keeps the
// surfaces alive while it runs; finished runs once at the end.
QVariantAnimation* fadeSurfaces(std::vector<FloatingSurface*> surfaces, double to, std::chrono::milliseconds duration,
                                QObject* owner, std::function<void()> finished = {});

} // namespace vantora
