#pragma once

#include "platform/PointerSource.h"

#include <QTimer>

#include <functional>
#include <optional>

namespace vantora {

// A source for window systems that cannot say when the pointer moves: it
// asks once per interval while started and pushes what changed.
class PolledPointer final : public PointerSource
{
    Q_OBJECT

public:
    // Absent when the window system did not answer.
    using Read = std::function<std::optional<PointerSample>()>;

    explicit PolledPointer(Read read, QObject* parent = nullptr);

    PointerSample current() const override;
    void start() override;
    void stop() override;

private:
    void poll();

    Read read_;
    QTimer timer_;
    std::optional<PointerSample> pushed_;
};

} // namespace vantora
