#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vantora {

// The observable state of one badge. The badge controller writes it through
// update() up to 30 times a second; only values that really change are
// assigned and announced, so a pointer at rest costs the views nothing.
// Each signal follows its assignment, so a receiver reads the new value.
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

    // Assigns, in this order, the values that differ from the current ones
    // and sends one signal per assignment. Nothing is clamped or validated.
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
