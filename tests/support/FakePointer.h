#pragma once

#include "platform/PointerSource.h"

namespace vantora::test {

// A pointer the test moves: pushed at once while started, whatever the pace.
class FakePointer final : public PointerSource
{
public:
    PointerSample current() const override { return now; }
    bool knowsPosition() const override { return position; }
    bool knowsModifiers() const override { return modifiers; }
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

    // As a desktop that stops (or starts) telling does.
    void setAbilities(bool knowsPosition, bool knowsModifiers)
    {
        position = knowsPosition;
        modifiers = knowsModifiers;
        Q_EMIT abilitiesChanged();
    }

    PointerSample now;
    bool position = true;
    bool modifiers = true;
    bool started = false;
    int starts = 0;
};

} // namespace vantora::test
