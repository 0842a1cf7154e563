#pragma once

#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QObject;
class QVariantAnimation;

namespace vantora {

// Animates the opacity of a set of windows together, linearly, like one
// animation group. The animation is a child of owner; finished runs once at
// the end.
QVariantAnimation* fadeWindows(std::vector<QWidget*> windows, double to, std::chrono::milliseconds duration,
                               QObject* owner, std::function<void()> finished = {});

} // namespace vantora
