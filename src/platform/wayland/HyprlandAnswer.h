#pragma once

#include <QByteArrayView>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace vantora {

// What Hyprland's IPC answers, read without a connection.
namespace HyprlandAnswer {

// The pointer position of a "cursorpos" answer: "1234, 567", or the JSON
// form {"x": 1234, "y": 567}. Nothing for anything else, an error text or
// coordinates no screen could have included.
std::optional<QPointF> cursorPosition(QByteArrayView answer);

// The instance's request socket: under the runtime folder since Hyprland
// 0.40, under /tmp/hypr before. Empty outside Hyprland.
QString socketPath(const QString& runtimeDir, const QString& signature,
                   const std::function<bool(const QString&)>& exists);

// socketPath() for this process's environment.
QString socketFromEnvironment();

} // namespace HyprlandAnswer

} // namespace vantora
