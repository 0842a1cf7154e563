#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vantora {

namespace {

const QString folderName = QStringLiteral("autostart");

// An entry is a few hundred bytes; this bounds what a damaged one costs.
constexpr qint64 maxEntryBytes = 64 * 1024;

// Escapes for a desktop entry's string values: backslash and the control
// characters a line cannot hold.
QString escapedValue(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': result += QStringLiteral("\\\\"); break;
        case '\n': result += QStringLiteral("\\n"); break;
        case '\t': result += QStringLiteral("\\t"); break;
        case '\r': result += QStringLiteral("\\r"); break;
        default: result += c;
        }
    }
    return result;
}

// The entry's verdict, from the keys desktops use to switch an entry off.
Autostart::State stateOfFile(const QString& path)
{
    QFile file(path);
    // A file the desktop cannot read starts nothing.
    if (!file.open(QIODevice::ReadOnly))
        return Autostart::State::disabled;

    bool inMainGroup = false;
    for (const QByteArray& raw : file.read(maxEntryBytes).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return Autostart::State::disabled;
    }
    return Autostart::State::enabled;
}

} // namespace

Autostart::Autostart(QString fileName)
    : fileName_(std::move(fileName))
{
}

QString Autostart::userFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + folderName;
}

QString Autostart::userFilePath() const
{
    return userFolder() + QLatin1Char('/') + fileName_;
}

Autostart::State Autostart::state() const
{
    // The user's folder comes first; the first file found decides.
    for (const QString& base : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        // Relative entries in XDG_CONFIG_DIRS are invalid and would depend on
        // the working folder.
        if (!QDir::isAbsolutePath(base))
            continue;
        const QString path = base + QLatin1Char('/') + folderName + QLatin1Char('/') + fileName_;
        if (QFileInfo::exists(path))
            return stateOfFile(path);
    }
    return State::absent;
}

Expected<void, Autostart::Error> Autostart::enable(const Entry& entry) const
{
    // Qt gives an empty path when it cannot find the running file; an entry
    // without a full path would start nothing, or whatever PATH finds.
    if (!QDir::isAbsolutePath(entry.executable))
        return unexpected(Error{QCoreApplication::translate("Autostart",
                                                            "The program's own file was not found. Start %1 again, then retry.")
                                    .arg(entry.name)});
    return write(text(entry));
}

Expected<void, Autostart::Error> Autostart::disable() const
{
    const QString path = userFilePath();
    QFile file(path);
    if (file.exists() && !file.remove())
        return unexpected(Error{QCoreApplication::translate("Autostart", "Could not remove %1: %2")
                                    .arg(path, file.errorString())});

    if (state() == State::enabled) {
        // A system entry remains; the autostart rules switch it off for this
        // user through a hidden entry of the same name.
        return write("[Desktop Entry]\nType=Application\nHidden=true\n");
    }
    return {};
}

Expected<void, Autostart::Error> Autostart::write(const QByteArray& bytes) const
{
    const QString folder = userFolder();
    if (!QDir().mkpath(folder))
        return unexpected(Error{QCoreApplication::translate("Autostart", "Could not create the folder %1.")
                                    .arg(folder)});

    const QString path = userFilePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return unexpected(Error{QCoreApplication::translate("Autostart", "Could not write %1: %2")
                                    .arg(path, file.errorString())});
    return {};
}

QByteArray Autostart::text(const Entry& entry)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escapedValue(entry.name) + QLatin1Char('\n');
    if (!entry.comment.isEmpty())
        text += QStringLiteral("Comment=") + escapedValue(entry.comment) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + escapedValue(execValue(entry.executable)) + QLatin1Char('\n');
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=") + escapedValue(entry.icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

QString Autostart::execValue(const QString& path)
{
    // Always quoted, so spaces and shell characters in the path need no
    // case of their own; inside quotes only these four take a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // A lone % would start a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

} // namespace vantora
