/*
 * Picks one catalogue on construction and keeps its translators installed until destruction.
 * find() settles on a file, installed() loads it, and Qt's catalogue for the same language follows
 * only if that worked. The file found is remembered even when it fails to load, so that log() can
 * name it later.
 */
#include "app/Translations.h"

#include "base/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace vantora {

namespace {

// "de-DE" and then "de"; nothing for English (or the C locale), whose
// texts need no catalogue.
QStringList candidates(const QString& uiLanguage)
{
    const QString name = QString(uiLanguage).replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    if (language.isEmpty() || language == QLatin1String("en") || language == QLatin1String("C"))
        return {};
    // Only the first part serves as the fallback: "zh-Hant-TW" gives "zh_Hant_TW" and "zh", but
    // not "zh_Hant".
    return name == language ? QStringList{name} : QStringList{name, language};
}

bool isEnglish(const QString& uiLanguage)
{
    return candidates(uiLanguage).isEmpty();
}

std::unique_ptr<QTranslator> installed(const QString& file)
{
    auto translator = std::make_unique<QTranslator>();
    // installTranslator() does not take ownership, so the caller has to keep the result alive for
    // as long as it serves texts.
    if (!translator->load(file) || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace

Translations::Translations(const QStringList& uiLanguages, const QStringList& folders)
    : found_(find(uiLanguages, folders))
{
    if (!found_)
        return;
    own_ = installed(found_->file);
    if (!own_)
        return;
    // Qt's own only beside ours, so that a dialog is never half translated.
    const QString qtFile = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                               .filePath(QStringLiteral("qtbase_") + found_->language + QStringLiteral(".qm"));
    if (QFileInfo::exists(qtFile)) {
        qt_ = installed(qtFile);
        if (qt_)
            qtFile_ = qtFile;
    }
}

void Translations::log() const
{
    if (!found_)
        return;
    if (!own_)
        Log::write(QStringLiteral("the catalogue %1 could not be loaded; the texts stay English.").arg(found_->file));
    else
        Log::write(QStringLiteral("texts in %1 from %2%3")
                       .arg(found_->language, found_->file, qt_ ? QStringLiteral(" and ") + qtFile_ : QString()));
}

Translations::~Translations()
{
    // Taken out of the application in reverse order of installing, before the members free them.
    for (QTranslator* translator : {qt_.get(), own_.get()}) {
        if (translator)
            QCoreApplication::removeTranslator(translator);
    }
}

QStringList Translations::standardFolders()
{
    // An executable in /usr/bin gives /usr/share/vantora/translations as the first folder.
    const QString bin = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(bin + QStringLiteral("/../share/vantora/translations")),
            QDir::cleanPath(bin + QStringLiteral("/translations"))};
}

std::optional<Translations::Found> Translations::find(const QStringList& uiLanguages, const QStringList& folders)
{
    // Language counts before folder: "de_DE" in the last folder beats "de" in the first. With
    // French, English and German wanted in that order and only a German catalogue present, English
    // ends the search and German is not used.
    for (const QString& uiLanguage : uiLanguages) {
        if (isEnglish(uiLanguage))
            return std::nullopt;
        for (const QString& language : candidates(uiLanguage)) {
            for (const QString& folder : folders) {
                const QString file = QDir(folder).filePath(QStringLiteral("vantora_") + language + QStringLiteral(".qm"));
                if (QFileInfo(file).isFile())
                    return Found{file, language};
            }
        }
    }
    return std::nullopt;
}

} // namespace vantora
