#pragma once

#include "platform/Edid.h"

#include <QString>

#include <optional>

namespace vantora::ConnectorEdid {

// The EDID of the monitor on a connector ("DP-1"), as the kernel exposes it
// under /sys/class/drm/card*-<connector>/edid; absent when no card has that
// connector or it holds no valid block. The folder is a parameter for tests.
std::optional<EdidInfo> read(const QString& connector, const QString& drmFolder = QStringLiteral("/sys/class/drm"));

} // namespace vantora::ConnectorEdid
