#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QMessageBox;

namespace vantora::test {

// Dismisses modal message boxes as they appear and records what they said, so
// code that shows a real alert can run inside a test. By default a box is
// accepted without pressing any of its buttons; a test can answer otherwise.
class AlertWatcher : public QObject
{
public:
    struct Seen
    {
        QString text;
        QString informativeText;
        int icon = 0;
        QStringList buttons;   // by role (accepting first), then in the order added
        QString defaultButton; // empty when none
    };

    AlertWatcher();

    const std::vector<Seen>& seen() const { return seen_; }

    // How the next boxes are dismissed.
    void answerWith(std::function<void(QMessageBox&)> answer) { answer_ = std::move(answer); }
    // Clicks the button with that text; rejects the box when there is none.
    static std::function<void(QMessageBox&)> press(const QString& button);

private:
    void poll();

    QTimer timer_;
    std::vector<Seen> seen_;
    std::function<void(QMessageBox&)> answer_;
};

} // namespace vantora::test
