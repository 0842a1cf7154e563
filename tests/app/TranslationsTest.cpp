#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace vantora {
namespace {

// Two folders as the program searches them, installed first, holding empty
// stand-ins for catalogues: which file is picked depends on names alone.
class TranslationsFind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("installed")));
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("build")));
    }

    QString folder(const char* name) const { return QDir(root_.path()).filePath(QString::fromLatin1(name)); }
    QStringList folders() const { return {folder("installed"), folder("build")}; }

    void put(const char* where, const char* file) const
    {
        QFile out(QDir(folder(where)).filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }

    std::optional<QString> picked(const QStringList& uiLanguages) const
    {
        const auto found = Translations::find(uiLanguages, folders());
        if (!found)
            return std::nullopt;
        return QDir(root_.path()).relativeFilePath(found->file);
    }

private:
    QTemporaryDir root_;
};

TEST_F(TranslationsFind, PicksTheFirstWantedLanguageThatHasACatalogue)
{
    put("installed", "vantora_de.qm");
    put("installed", "vantora_pt_BR.qm");
    put("build", "vantora_fr.qm");

    const struct
    {
        QStringList languages;
        std::optional<QString> file;
    } cases[] = {
        {{"de"}, "installed/vantora_de.qm"},
        // A region without a catalogue of its own falls back to the language.
        {{"de-DE"}, "installed/vantora_de.qm"},
        {{"de-AT", "fr"}, "installed/vantora_de.qm"},
        {{"pt-BR"}, "installed/vantora_pt_BR.qm"},
        {{"pt-PT"}, std::nullopt},
        // Languages without one are passed over, the build tree is searched too.
        {{"it-IT", "fr-FR", "de"}, "build/vantora_fr.qm"},
        // English wanted first is English, whatever follows.
        {{"en-GB", "de-DE"}, std::nullopt},
        {{"C"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picked(c.languages), c.file) << c.languages.join(QLatin1Char(' ')).toStdString();
}

TEST_F(TranslationsFind, InstalledCatalogueComesBeforeTheBuildTreesOne)
{
    put("build", "vantora_de.qm");
    EXPECT_EQ(picked({"de"}), "build/vantora_de.qm");
    put("installed", "vantora_de.qm");
    EXPECT_EQ(picked({"de"}), "installed/vantora_de.qm");
}

const char* const context = "vantora::AppDelegate";

// The catalogue the build makes, loaded as the program loads it.
TEST(Translations, GermanCatalogueTranslatesTheMenuWhileInstalled)
{
    const QStringList folders{QStringLiteral(VANTORA_TEST_TRANSLATIONS_DIR)};
    {
        const Translations german({QStringLiteral("de-DE")}, folders);
        EXPECT_EQ(QCoreApplication::translate(context, "Identify Displays"), QStringLiteral("Bildschirme identifizieren"));
        EXPECT_EQ(QCoreApplication::translate(context, "Launch at Login"), QStringLiteral("Beim Anmelden starten"));
    }
    EXPECT_EQ(QCoreApplication::translate(context, "Identify Displays"), QStringLiteral("Identify Displays"));

    // No catalogue for the language: silence, and the texts stay English.
    const Translations none({QStringLiteral("xx")}, folders);
    EXPECT_EQ(QCoreApplication::translate(context, "Identify Displays"), QStringLiteral("Identify Displays"));
}

} // namespace
} // namespace vantora
