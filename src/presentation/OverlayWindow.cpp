#include "presentation/OverlayWindow.h"

#include "platform/FloatingSurface.h"
#include "presentation/OverlayView.h"

#include <QVBoxLayout>

namespace vantora {

OverlayWindow::OverlayWindow(const DisplayInfo& info, const QColor& accent, Look look)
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

    const Rect display = screen_->frame();
    if (look == Look::dimmed) {
        surface_->setFrame(display);
    } else {
        const QSizeF monitor(display.width, display.height);
        view_->showCardAlone(monitor);
        // In whole points, so the shape and the window agree; global space
        // has y up.
        const QRect card = view_->cardRect(monitor).toAlignedRect();
        surface_->setFrame({display.minX() + card.x(), display.maxY() - card.y() - card.height(), double(card.width()),
                            double(card.height())});
        setMask(view_->cardShape());
    }
    surface_->setOpacity(0);
}

OverlayWindow::~OverlayWindow()
{
    // The surface goes before the view, a child that goes with the widget.
    view_->setSurface(nullptr);
}

} // namespace vantora
