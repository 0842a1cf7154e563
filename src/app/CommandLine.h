#pragma once

#include "base/Expected.h"

#include <QString>
#include <QStringList>

namespace vantora {

// The few things the program can be told when started: an action for the
// copy that runs (or starts), or help and version. Settings are never
// options; they live in the defaults store.
namespace CommandLine {

enum class Action { run, identify, toggleBadges, showMenu, quit, help, version };

// The arguments after the program's name; a one-line error for anything else.
Expected<Action, QString> parse(const QStringList& arguments);

QString help();
QString version();

} // namespace CommandLine

} // namespace vantora
