/*
 * Runs one animation whose value is written to every surface, so they share a single opacity
 * throughout.
 */
#include "presentation/Fade.h"

#include "platform/FloatingSurface.h"

#include <QVariantAnimation>

namespace vantora {

QVariantAnimation* fadeSurfaces(std::vector<FloatingSurface*> surfaces, double to, std::chrono::milliseconds duration,
                                QObject* owner, std::function<void()> finished)
{
    // The first surface sets the starting point for all; the others jump to it if they differ.
    const double from = surfaces.empty() ? to : surfaces.front()->opacity();

    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(int(duration.count()));
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [surfaces](const QVariant& value) {
        for (FloatingSurface* surface : surfaces)
            surface->setOpacity(value.toDouble());
    });
    // The animation deletes itself after the callback, so the returned pointer must not be kept
    // beyond the end.
    QObject::connect(animation, &QVariantAnimation::finished, animation, [animation, finished = std::move(finished)] {
        if (finished)
            finished();
        animation->deleteLater();
    });
    animation->start();
    return animation;
}

} // namespace vantora
