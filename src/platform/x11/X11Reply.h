#pragma once

#include <cstdlib>
#include <memory>

namespace vantora {

// An xcb reply, freed with the object.
template<typename T>
using X11Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
X11Reply<T> x11Reply(T* raw)
{
    return X11Reply<T>(raw, &std::free);
}

} // namespace vantora
