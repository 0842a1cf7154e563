#pragma once

#include "base/Expected.h"

#include <QString>

namespace vantora {

// One application's entry in the XDG autostart folders. The user's folder
// ($XDG_CONFIG_HOME/autostart) wins over the system folders
// ($XDG_CONFIG_DIRS/autostart), file by file, as desktops read them.
class Autostart
{
public:
    struct Error
    {
        QString text;
        QString description() const { return text; }
    };

    // What the entry's [Desktop Entry] group says about the program.
    struct Entry
    {
        QString name;
        QString comment;
        QString icon;
        QString executable; // absolute path
    };

    enum class State {
        absent,   // no entry in any autostart folder
        enabled,  // the desktop starts the program at login
        disabled, // an entry that the desktop skips
    };

    // fileName is the application's desktop-file id, such as "org.example.App.desktop".
    explicit Autostart(QString fileName);

    QString userFilePath() const;
    QString userFolder() const;

    // Read from the files every time: the desktop's own settings tool may
    // have changed them since.
    State state() const;

    // Writes the user's entry, replacing one that was disabled.
    Expected<void, Error> enable(const Entry& entry) const;
    // Removes the user's entry; where a system entry would still start the
    // program, writes a user entry that hides it instead.
    Expected<void, Error> disable() const;

    // The file's text for an entry, with values escaped as desktop entries
    // require.
    static QByteArray text(const Entry& entry);
    // The Exec value that runs the program at path with no arguments.
    static QString execValue(const QString& path);

private:
    Expected<void, Error> write(const QByteArray& bytes) const;

    QString fileName_;
};

} // namespace vantora
