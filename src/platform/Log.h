#pragma once

#include <QString>

namespace vantora {

// The one way the program writes log lines: to standard error and to the
// system log (ident "vantora", which journald keeps).
namespace Log {

// Writes "Vantora: " followed by the message.
void write(const QString& message);

// Writes the line exactly as given, for the few lines without the prefix.
void writeLine(const QString& line);

} // namespace Log

} // namespace vantora
