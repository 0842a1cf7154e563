#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace vantora {

// Where on each output the part that panels leave free lies, asked of the
// compositor by its own means (layer-shell clients learn only its size).
class FreeAreaSource
{
public:
    // One output's free area, in the compositor's logical coordinates; the
    // output known by its name, or else by its rectangle.
    struct Area
    {
        QString output;
        QRect screen;
        QRect free;
    };
    using Answer = std::function<void(std::vector<Area>)>;

    virtual ~FreeAreaSource() = default;

    // Asks now; the answer comes later, empty when the compositor could not
    // be asked.
    virtual void ask(Answer answer) = 0;
};

} // namespace vantora
