#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTranslator;

namespace vantora {

// The catalogues of the user's language, the program's own and Qt's (the
// standard buttons of dialogs), installed into the application while this
// lives. Without a catalogue for the user's language the texts stay English.
class Translations
{
public:
    struct Found
    {
        QString file;
        QString language; // as in the file's name: "de", "pt_BR"
    };

    // Looks for the program's catalogue in folders for the languages the
    // user prefers, most wanted first; needs the application object.
    explicit Translations(const QStringList& uiLanguages = QLocale::system().uiLanguages(),
                          const QStringList& folders = standardFolders());
    ~Translations();

    // One line for the log: which catalogues serve the texts, if any.
    void log() const;

    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // The installed folder next to the executable's, then the build tree's.
    static QStringList standardFolders();

    // The first of "<folder>/vantora_<language>.qm" for the languages in
    // order of preference (as QLocale::uiLanguages gives them), each tried
    // whole and then without its region. English ends the search: it is the
    // language the texts are written in.
    static std::optional<Found> find(const QStringList& uiLanguages, const QStringList& folders);

private:
    std::optional<Found> found_;
    QString qtFile_;
    std::unique_ptr<QTranslator> own_;
    std::unique_ptr<QTranslator> qt_;
};

} // namespace vantora
