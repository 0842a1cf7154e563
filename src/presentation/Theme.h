#pragma once

#include <QColor>
#include <QObject>

namespace vantora {

class Defaults;

// The one holder of the active colour: badges draw with it, the colour
// command changes it, and every change is stored.
class Theme : public QObject
{
    Q_OBJECT

public:
    // Starts with the colour stored in defaults, which must outlive it.
    explicit Theme(Defaults& defaults, QObject* parent = nullptr);

    const QColor& active() const { return active_; }

    // Makes the colour active at once and stores it. A colour that cannot be
    // stored stays active until the program ends; the user is told once per
    // pick.
    void setActive(const QColor& colour);
    // Takes the colour as stored now (edited in the file by hand).
    void followStored();

    bool warnedThisPick() const { return warnedThisPick_; }
    // The colour command clears this when it opens the picker.
    void setWarnedThisPick(bool warned) { warnedThisPick_ = warned; }

Q_SIGNALS:
    void activeChanged(const QColor& colour);

private:
    Defaults& defaults_;
    QColor active_;
    bool warnedThisPick_ = false;
};

} // namespace vantora
