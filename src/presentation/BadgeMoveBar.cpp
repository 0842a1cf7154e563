/*
 * Lays out a hint and a button in one row, fixes the widget at the size that row asks for, and
 * hands its place on the screen to a floating surface. Showing and hiding go through that surface,
 * not the widget. A click on the button and the Escape key both end in the same done signal; the
 * bar does not hide itself then, which is left to whoever listens.
 */
#include "presentation/BadgeMoveBar.h"

#include "platform/FloatingSurface.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace vantora {

namespace {

constexpr double topInset = 16;
constexpr int padding = 12;
constexpr double cornerRadius = 10;

} // namespace

BadgeMoveBar::BadgeMoveBar(ScreenPtr screen)
    : screen_(std::move(screen))
{
    setWindowTitle(QStringLiteral("Vantora Move Badges"));
    surface_ = screen_->floatingSurface(*this, /*clickThrough=*/false);
    surface_->setTakesKeys(true);

    auto* text = new QLabel(tr("Drag the badges to where you want them."), this);
    text->setObjectName(QStringLiteral("moveBadgesText"));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    text->setPalette(palette);
    done_ = new QPushButton(tr("Done"), this);
    done_->setObjectName(QStringLiteral("moveBadgesDone"));
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &BadgeMoveBar::done);

    auto* layout = new QHBoxLayout(this);
    // Half the padding (6) surrounds the button, while the text gets the full 12 on its left.
    layout->setContentsMargins(padding, padding / 2, padding / 2, padding / 2);
    layout->setSpacing(padding);
    layout->addWidget(text);
    layout->addWidget(done_);

    // Asked for only after the layout is filled, since the hint depends on the translated text.
    const QSize size = sizeHint();
    setFixedSize(size);
    const Rect visible = screen_->visibleFrame();
    // y grows upwards here, so the bar hangs down from maxY: with maxY 1080 and a height of 40,
    // its lower edge is at 1080 - 16 - 40 = 1024.
    frame_ = {visible.center().x - size.width() / 2.0, visible.maxY() - topInset - size.height(), double(size.width()),
              double(size.height())};
    surface_->setFrame(frame_);
}

BadgeMoveBar::~BadgeMoveBar() = default;

void BadgeMoveBar::orderFront()
{
    surface_->show();
    // The button takes Enter; Escape reaches the bar through it.
    done_->setFocus();
}

void BadgeMoveBar::orderOut()
{
    surface_->hide();
}

void BadgeMoveBar::paintEvent(QPaintEvent*)
{
    // The badges' dark pill, so the bar reads as part of them.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.75f));
}

void BadgeMoveBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT done();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vantora
