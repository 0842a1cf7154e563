#pragma once

#include "platform/Screen.h"

#include <QWidget>

#include <memory>

class QPushButton;

namespace vantora {

class FloatingSurface;

// The bar that stands at the top of the primary display while the badges
// can be dragged without a key: it says so and offers the way out, a "Done"
// button or Escape. Unlike the badges it takes clicks and the keyboard.
class BadgeMoveBar : public QWidget
{
    Q_OBJECT

public:
    // Placed at the top centre of the screen's free area, not yet shown.
    explicit BadgeMoveBar(ScreenPtr screen);
    ~BadgeMoveBar() override;

    void orderFront();
    void orderOut();

    // Its frame in the global space.
    Rect frame() const { return frame_; }
    QPushButton& doneButton() const { return *done_; }

Q_SIGNALS:
    // The user is done moving the badges.
    void done();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows this widget on the display, which it keeps alive.
    ScreenPtr screen_;
    std::unique_ptr<FloatingSurface> surface_;
    QPushButton* done_;
    Rect frame_;
};

} // namespace vantora
