#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace vantora {

// The content of one identify overlay: the dimmed display and, in its middle,
// a rounded card in the display's accent colour with its name and details.
class OverlayView : public QWidget
{
    Q_OBJECT

public:
    OverlayView(QString title, QString subtitle, QColor accent, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const QColor& accent() const { return accent_; }

    // Where the card stands within a view of the given size.
    QRectF cardRect(const QSizeF& viewSize) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString subtitle_;
    QColor accent_;
};

} // namespace vantora
