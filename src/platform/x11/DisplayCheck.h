#pragma once

#include <QString>

#include <optional>

namespace vantora {

// Whether the program can reach a display server before the toolkit tries
// (and aborts the process when it cannot).
namespace DisplayCheck {

// A one-line reason when no X display can be opened; absent when one can, or
// when the toolkit was told to use another platform plugin.
std::optional<QString> problem();

} // namespace DisplayCheck

} // namespace vantora
