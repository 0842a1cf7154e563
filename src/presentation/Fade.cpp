#include "presentation/Fade.h"

#include <QPointer>
#include <QVariantAnimation>

namespace vantora {

QVariantAnimation* fadeWindows(std::vector<QWidget*> windows, double to, std::chrono::milliseconds duration,
                               QObject* owner, std::function<void()> finished)
{
    std::vector<QPointer<QWidget>> targets(windows.begin(), windows.end());
    const double from = windows.empty() ? to : windows.front()->windowOpacity();

    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(int(duration.count()));
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [targets](const QVariant& value) {
        for (const auto& window : targets) {
            if (window)
                window->setWindowOpacity(value.toDouble());
        }
    });
    QObject::connect(animation, &QVariantAnimation::finished, animation, [animation, finished = std::move(finished)] {
        if (finished)
            finished();
        animation->deleteLater();
    });
    animation->start();
    return animation;
}

} // namespace vantora
