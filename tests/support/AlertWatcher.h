#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace vantora::test {

// Dismisses modal message boxes as they appear and records what they said, so
// code that shows a real alert can run inside a test.
class AlertWatcher : public QObject
{
public:
    struct Seen
    {
        QString text;
        QString informativeText;
        int icon = 0;
    };

    AlertWatcher();

    const std::vector<Seen>& seen() const { return seen_; }

private:
    void poll();

    QTimer timer_;
    std::vector<Seen> seen_;
};

} // namespace vantora::test
