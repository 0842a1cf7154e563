#pragma once

#include "platform/Screen.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantora {

// What the program takes from a monitor's EDID block.
struct EdidInfo
{
    DisplayNumbers numbers;
    QString monitorName; // empty when the block has no name descriptor
};

namespace Edid {

// Absent when the bytes are not an EDID base block.
std::optional<EdidInfo> parse(const QByteArray& bytes);

} // namespace Edid

} // namespace vantora
