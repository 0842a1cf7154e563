#pragma once

#include "platform/Screen.h"

#include <QObject>

#include <vector>

namespace vantora {

// The attached displays, primary first. Changes of any kind (a display added,
// removed, moved, resized, or a new primary) arrive as one screensChanged()
// per burst.
class ScreenList : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Valid until the next change; read it afresh rather than keep it.
    virtual const std::vector<ScreenPtr>& screens() const = 0;

    // Whether what lies below a floating surface shows through its
    // translucent pixels (a compositor blends them); where it does not, they
    // show black, and surfaces are better cut to their shapes.
    virtual bool blends() const { return true; }

Q_SIGNALS:
    void screensChanged();
    void blendingChanged();
};

} // namespace vantora
