#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vantora {

// The observable state of one badge. The badge controller writes it through
// update() up to 30 times a second; only values that really change are
// assigned and announced, so a pointer at rest costs the views nothing.
// The signals follow all of an update's assignments, so a receiver reads the
// whole new state.
class LabelModel : public QObject
{
    Q_OBJECT

public:
    explicit LabelModel(QString text, QObject* parent = nullptr);

    const QString& text() const { return text_; }
    bool isHere() const { return isHere_; }
    const std::optional<double>& arrowAngle() const { return arrowAngle_; }
    const std::optional<QString>& mouseOnName() const { return mouseOnName_; }
    double distanceFill() const { return distanceFill_; }

    // Assigns the values that differ from the current ones, then sends one
    // signal per assignment, in this order. Nothing is clamped or validated.
    void update(bool isHere, const std::optional<QString>& mouseOnName, double distanceFill,
                const std::optional<double>& arrowAngle);

Q_SIGNALS:
    void isHereChanged(bool isHere);
    void mouseOnNameChanged(const std::optional<QString>& mouseOnName);
    void distanceFillChanged(double distanceFill);
    void arrowAngleChanged(const std::optional<double>& arrowAngle);

private:
    const QString text_;
    bool isHere_ = false;
    std::optional<double> arrowAngle_;
    std::optional<QString> mouseOnName_;
    double distanceFill_ = 0;
};

} // namespace vantora
