#pragma once

#include <QString>

namespace vantora {

// The one way the program writes log lines: to standard error and to the
// system log (ident "vantora", which journald keeps). Each call writes one
// whole line, whatever the text holds: control characters, line breaks and
// NUL included, appear as \xHH.
namespace Log {

// Writes "Vantora: " followed by the message.
void write(const QString& message);

// Writes the line without the prefix, for the few lines that have none.
void writeLine(const QString& line);

} // namespace Log

} // namespace vantora
