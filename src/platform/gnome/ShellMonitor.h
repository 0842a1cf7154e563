#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace vantora {

// One monitor as the GNOME Shell extension describes it: logical pixels,
// origin at the top-left of the whole layout, y down.
struct ShellMonitor
{
    QString connector;
    unsigned index = 0;
    QRect geometry;
    QRect workArea;
    double scale = 1;
    double refresh = 0;
    bool primary = false;
    // The shell's own name, for monitors without EDID.
    QString displayName;

    friend bool operator==(const ShellMonitor&, const ShellMonitor&) = default;

    // Absent when an entry lacks a field, has one of the wrong type, or
    // describes no monitor (empty, or beyond any real desk): the whole list
    // is then not believed.
    static std::optional<std::vector<ShellMonitor>> parse(const QList<QVariantMap>& entries);
};

} // namespace vantora
