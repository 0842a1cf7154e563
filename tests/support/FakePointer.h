#pragma once

#include "platform/PointerSource.h"

namespace vantora::test {

// A pointer the test moves: pushed at once while started, whatever the pace.
class FakePointer final : public PointerSource
{
public:
    PointerSample current() const override { return now; }
    void start() override
    {
        started = true;
        ++starts;
    }
    void stop() override { started = false; }

    void move(const PointerSample& sample)
    {
        now = sample;
        if (started)
            Q_EMIT changed(sample);
    }

    PointerSample now;
    bool started = false;
    int starts = 0;
};

} // namespace vantora::test
