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
    view_->setSurface(surface_.get());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    surface_->setFrame(screen_->frame());
    surface_->setOpacity(0);
}

OverlayWindow::~OverlayWindow()
{
    // The surface goes before the view, a child that goes with the widget.
    view_->setSurface(nullptr);
}

} // namespace vantora
