#pragma once

#include <QString>

namespace vantora {

// The one way the program writes log lines: to standard error and to the
// system log (ident "vantora", which journald keeps), unless standard error
// already goes to the journal, as under systemd, where the line would
// otherwise be there twice. Each call writes one whole line, whatever the
// text holds: control characters, line breaks and NUL included, appear as
// \xHH.
namespace Log {

// Writes "Vantora: " followed by the message.
void write(const QString& message);

// Writes the line without the prefix, for the few lines that have none.
void writeLine(const QString& line);

// Whether a stream is the journal's: journalStream is JOURNAL_STREAM as
// systemd sets it ("device:inode" of the stream it connected), fd the stream
// to check. Absent, malformed or another stream's is no.
bool isJournalStream(const char* journalStream, int fd);

} // namespace Log

} // namespace vantora
