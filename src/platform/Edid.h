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
    QByteArray textSerial; // the serial descriptor's text; empty when none
};

namespace Edid {

// Absent when the bytes are not an EDID base block. Where the numeric serial
// is a placeholder (0 or 0x01010101, which many makers ship) and a serial text
// exists, numbers.serial is serialFromText() of that text, so that twin
// monitors are told apart.
std::optional<EdidInfo> parse(const QByteArray& bytes);

// 32-bit FNV-1a (offset basis 2166136261, prime 16777619) over the bytes of
// a serial text. Fixed for good: it is part of the keys places are stored
// under.
std::uint32_t serialFromText(const QByteArray& text);

} // namespace Edid

} // namespace vantora
