#include "presentation/OverlayWindow.h"

#include "presentation/FloatingWindow.h"
#include "presentation/OverlayView.h"

#include <QScreen>
#include <QVBoxLayout>

namespace vantora {

OverlayWindow::OverlayWindow(const DisplayInfo& info, const QColor& accent)
{
    const auto lines = info.overlayLines();
    view_ = new OverlayView(lines.title, lines.subtitle, accent, this);

    setWindowTitle(QStringLiteral("Vantora Identify"));
    FloatingWindow::configure(*this, /*clickThrough=*/true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    if (QScreen* screen = info.screen()->qtScreen())
        setScreen(screen);
    setGeometry(info.screen()->toToolkit(info.screen()->frame()).toRect());
    setWindowOpacity(0);
}

} // namespace vantora
