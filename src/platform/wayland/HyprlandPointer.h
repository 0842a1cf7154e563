#pragma once

#include "platform/PointerSource.h"

#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QLocalSocket;

namespace vantora {

// The pointer on Hyprland, which announces no motion: its IPC is asked for
// the position once per interval while started, one connection per question
// (Hyprland closes it after each answer), never waiting on the answer. The
// modifier keys are not to be had.
class HyprlandPointer final : public PointerSource
{
    Q_OBJECT

public:
    // From the compositor's logical coordinates to the global space.
    using Convert = std::function<Point(QPointF)>;

    HyprlandPointer(QString socketPath, Convert convert, QObject* parent = nullptr);
    ~HyprlandPointer() override;

    // The last answer: asking anew would mean waiting for it.
    PointerSample current() const override;
    bool knowsModifiers() const override { return false; }
    void start() override;
    void stop() override;

private:
    void ask();
    void answered(QLocalSocket* socket);
    void drop();

    QString socketPath_;
    Convert convert_;
    QTimer timer_;
    QPointer<QLocalSocket> asking_;
    QByteArray answer_;
    // Ticks the question in flight has waited through.
    int waited_ = 0;
    PointerSample last_;
    bool pushed_ = false;
};

} // namespace vantora
