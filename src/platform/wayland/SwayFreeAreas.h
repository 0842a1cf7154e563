#pragma once

#include "platform/wayland/FreeAreaSource.h"

#include <memory>

namespace vantora {

class SwayIpc;

// Sway's free areas: the rectangles of the workspaces its outputs show,
// which it lays out in what panels leave free.
class SwayFreeAreas final : public FreeAreaSource
{
public:
    explicit SwayFreeAreas(const QString& socketPath);
    ~SwayFreeAreas() override;

    void ask(Answer answer) override;

private:
    std::unique_ptr<SwayIpc> ipc_;
};

} // namespace vantora
