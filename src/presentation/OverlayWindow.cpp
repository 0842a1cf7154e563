#include "presentation/OverlayWindow.h"

#include "platform/FloatingSurface.h"
#include "presentation/OverlayView.h"

#include <QVBoxLayout>

namespace vantora {

OverlayWindow::OverlayWindow(const DisplayInfo& info, const QColor& accent)
{
    const auto lines = info.overlayLines();
    view_ = new OverlayView(lines.title, lines.subtitle, accent, this);

    setWindowTitle(QStringLiteral("Vantora Identify"));
    screen_ = info.screen();
    surface_ = screen_->floatingSurface(*this, /*clickThrough=*/true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    surface_->setFrame(screen_->frame());
    surface_->setOpacity(0);
}

OverlayWindow::~OverlayWindow() = default;

} // namespace vantora
