/*
 * Checks the JSON settings store Defaults against a real file in a temporary folder. A test
 * typically puts bytes on disk, opens a store on them, changes values and has them written by
 * flush, save or a turn of the event loop. A second store opened on the same path then shows what
 * a later run would read. Messages are captured from stderr, so capturing has to start before the
 * step that may log. The failure cases look at the message, the values in memory and the files
 * left in the folder together.
 */
#include "platform/Defaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace vantora {
namespace {

// googletest makes a new fixture object for each test, so each one starts with its own empty
// temporary folder, which is deleted again with dir_.
class DefaultsTest : public testing::Test
{
protected:
    // In a folder that does not exist yet, as on a first run.
    QString path() const { return dir_.filePath(QStringLiteral("vantora/defaults.json")); }
    QDir folder() const { return QDir(dir_.filePath(QStringLiteral("vantora"))); }

    // Writes past the store, so for a Defaults that is already open this is an edit from outside.
    // The ASSERT leaves only this helper when the file cannot be opened; the calling test goes on.
    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(folder().path());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that cannot be opened reads as empty, so comparing the result with non-empty bytes
    // also checks that the file exists.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

// Same type at every level, not merely equal after conversion.
void expectSameTyped(const QVariant& actual, const QVariant& expected)
{
    // QVariant's own comparison converts between number types and would call int 7 and qint64 7
    // equal, so the type ids are compared first.
    ASSERT_EQ(actual.typeId(), expected.typeId()) << actual.typeName() << " instead of " << expected.typeName();
    if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        ASSERT_EQ(a.size(), e.size());
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameTyped(a[i], e[i]);
    } else if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // Equal key lists are required before the values are compared, so no lookup below can fall
        // on a missing key.
        ASSERT_EQ(a.keys(), e.keys());
        for (auto it = e.cbegin(); it != e.cend(); ++it)
            expectSameTyped(a.value(it.key()), it.value());
    } else if (expected.typeId() != QMetaType::Nullptr) {
        // A null is left out because its type is all there is to compare.
        EXPECT_EQ(actual, expected);
    }
}

// Each value is checked twice: in the store that set it, and in a second store that reads the
// file. The number called big is 9007199254740993, which a double would turn into
// 9007199254740992.
TEST_F(DefaultsTest, ValuesKeepTheirTypesAcrossARun)
{
    // Beyond 2^53, so a detour through double would show.
    const qint64 big = (qint64(1) << 53) + 1;
    const QVariantMap nested{{QStringLiteral("x"), 1.5}, {QStringLiteral("list"), QVariantList{}}};
    const struct
    {
        const char* key;
        QVariant stored;
        // Differs from the stored value where JSON has fewer types than Qt: int 7 comes back as
        // qint64 7 and a QStringList as a QVariantList. A whole real such as 2.0 has to stay a
        // double.
        QVariant readBack;
    } cases[] = {
        {"flag", true, true},
        {"off", false, false},
        {"int", 7, qint64(7)},
        {"big", big, big},
        {"negative", qint64(-42), qint64(-42)},
        {"real", 0.1, 0.1},
        {"whole real", 2.0, 2.0},
        {"text", QString::fromUtf8("Grüße · 800×600"), QString::fromUtf8("Grüße · 800×600")},
        {"empty text", QString(), QString()},
        {"list", QVariantList{1, QStringLiteral("a"), false, 2.5},
         QVariantList{qint64(1), QStringLiteral("a"), false, 2.5}},
        {"strings", QStringList{QStringLiteral("a"), QStringLiteral("b")},
         QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        {"dictionary", QVariantMap{{QStringLiteral("inner"), nested}, {QStringLiteral("n"), 3}},
         QVariantMap{{QStringLiteral("inner"), nested}, {QStringLiteral("n"), qint64(3)}}},
        {"null", QVariant::fromValue(nullptr), QVariant::fromValue(nullptr)},
    };

    {
        // Read back in this run as a later run will read it.
        Defaults store(path());
        for (const auto& c : cases)
            store.setValue(QString::fromLatin1(c.key), c.stored);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("same run: ") + c.key);
            expectSameTyped(store.value(QString::fromLatin1(c.key)), c.readBack);
        }
        // A number other than 0 reads as true, here the stored 7.
        EXPECT_TRUE(store.boolValue(QStringLiteral("int")));
    }
    // Neither flush nor the event loop has run, so this depends on the first store writing its
    // pending changes when its scope ends.
    Defaults reread(path());
    EXPECT_EQ(reread.keys().size(), qsizetype(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        expectSameTyped(reread.value(QString::fromLatin1(c.key)), c.readBack);
    }
}

// An absent key gives an invalid QVariant, a stored null a valid one of type Nullptr. string()
// gives nothing for both, so only contains() or value() can tell them apart.
TEST_F(DefaultsTest, MissingKeyIsAbsentButNullIsPresent)
{
    writeFile(R"({"nothing": null})");
    Defaults store(path());

    EXPECT_FALSE(store.contains(QStringLiteral("missing")));
    EXPECT_FALSE(store.value(QStringLiteral("missing")).isValid());
    EXPECT_FALSE(store.string(QStringLiteral("missing")).has_value());
    EXPECT_FALSE(store.boolValue(QStringLiteral("missing")));

    EXPECT_TRUE(store.contains(QStringLiteral("nothing")));
    EXPECT_TRUE(store.value(QStringLiteral("nothing")).isValid());
    EXPECT_EQ(store.value(QStringLiteral("nothing")).typeId(), QMetaType::Nullptr);
    EXPECT_FALSE(store.string(QStringLiteral("nothing")).has_value());
}

// boolValue takes booleans and numbers, where 0 is false and 0.5 is true. It does not interpret
// other types: the text "true" and the list [true] both read as false. In the same way string()
// does not turn the number 1 into text.
TEST_F(DefaultsTest, TypedReadersLookAtTheStoredType)
{
    writeFile(R"({"t": true, "f": false, "one": 1, "zero": 0, "half": 0.5, "text": "true", "list": [true]})");
    Defaults store(path());

    const struct
    {
        const char* key;
        bool expected;
    } bools[] = {{"t", true}, {"f", false}, {"one", true}, {"zero", false},
                 {"half", true}, {"text", false}, {"list", false}};
    for (const auto& c : bools)
        EXPECT_EQ(store.boolValue(QString::fromLatin1(c.key)), c.expected) << c.key;

    EXPECT_EQ(store.string(QStringLiteral("text")), QStringLiteral("true"));
    EXPECT_FALSE(store.string(QStringLiteral("one")).has_value());
}

TEST_F(DefaultsTest, TheChangesOfOneTurnReachTheFileInOneWrite)
{
    Defaults store(path());
    store.setValue(QStringLiteral("a"), 1);
    store.setValue(QStringLiteral("b"), QStringLiteral("kept"));
    store.remove(QStringLiteral("nothing there"));
    EXPECT_EQ(store.writes(), 0u) << "written after this turn of the event loop";
    // Waiting runs the event loop, which is what lets the pending write happen. Each poll opens a
    // new Defaults, so it looks at the file and not at the memory of the store under test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Defaults(path()).contains(QStringLiteral("b")); }, 5000));
    EXPECT_EQ(store.writes(), 1u);
    EXPECT_EQ(Defaults(path()).value(QStringLiteral("a")), QVariant(qint64(1)));

    // Setting and removing the same key before one flush costs a single write: the count goes from
    // 1 to 2, and the key is gone from the file.
    store.setValue(QStringLiteral("a"), 2);
    store.remove(QStringLiteral("a"));
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.writes(), 2u);
    const Defaults after(path());
    EXPECT_FALSE(after.contains(QStringLiteral("a")));
    EXPECT_EQ(after.string(QStringLiteral("b")), QStringLiteral("kept"));

    // Written through a temporary file and a rename: nothing else is left.
    EXPECT_EQ(folder().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("defaults.json")});
}

TEST_F(DefaultsTest, ReloadDropsWhatIsInMemory)
{
    Defaults store(path());
    store.setValue(QStringLiteral("a"), true);
    // Leaves no change pending before the file is replaced, so the key can disappear only because
    // reload() reads the new contents.
    store.flush();
    writeFile(R"({"b": "from elsewhere"})");

    store.reload();
    EXPECT_FALSE(store.contains(QStringLiteral("a")));
    EXPECT_EQ(store.string(QStringLiteral("b")), QStringLiteral("from elsewhere"));
}

// The file is read and moved aside while the store is constructed. Text that is not JSON and valid
// JSON whose top level is no object are treated alike: the bytes are kept under a new name and the
// store has no keys.
TEST_F(DefaultsTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty)
{
    const struct
    {
        const char* label;
        QByteArray bytes;
    } cases[] = {
        {"not JSON", R"({"compactBadges": tru)"},
        {"a list at the top", R"([{"compactBadges": true}])"},
        {"a text at the top", R"("compactBadges")"},
    };
    // The name ends right after the UTC time, so this pattern accepts no further suffix. The
    // captured part is parsed as a date below.
    const QRegularExpression asideName(
        QStringLiteral(R"(^defaults\.json\.unreadable\.(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)$)"));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one folder, and the file counts below expect only what the current case
        // left. On the first pass the folder does not exist yet and the list is empty.
        for (const QString& name : folder().entryList(QDir::Files))
            folder().remove(name);
        writeFile(c.bytes);

        testing::internal::CaptureStderr();
        Defaults store(path());
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());

        EXPECT_TRUE(store.keys().isEmpty());
        EXPECT_FALSE(QFile::exists(path()));
        const QStringList files = folder().entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const auto match = asideName.match(files.front());
        ASSERT_TRUE(match.hasMatch()) << files.front().toStdString();
        const QDateTime stamp = QDateTime::fromString(match.captured(1), Qt::ISODate);
        EXPECT_EQ(stamp.timeSpec(), Qt::UTC);
        // Two minutes of slack keep a slow machine from failing the test.
        EXPECT_LT(std::abs(stamp.secsTo(QDateTime::currentDateTimeUtc())), 120);
        EXPECT_EQ(readFile(folder().filePath(files.front())), c.bytes);
        EXPECT_TRUE(log.startsWith(QStringLiteral("Vantora: "))) << log.toStdString();
        EXPECT_TRUE(log.contains(folder().filePath(files.front()))) << log.toStdString();
        EXPECT_EQ(log.count(QLatin1Char('\n')), 1);

        // The store goes on working, without touching what was moved aside.
        store.setValue(QStringLiteral("fresh"), true);
        // Creates a new defaults.json next to the one moved aside, whose bytes are compared once
        // more below.
        EXPECT_TRUE(store.flush());
        EXPECT_TRUE(Defaults(path()).boolValue(QStringLiteral("fresh")));
        EXPECT_EQ(readFile(folder().filePath(files.front())), c.bytes);
    }
}

TEST_F(DefaultsTest, NestingBeyondTheLimitMakesAFileUnreadableNotACrash)
{
    // 50 000 nested lists under a key the program never reads.
    const QByteArray deep = R"({"compactBadges": true, "junk": )" + QByteArray(50000, '[') + QByteArray(50000, ']') + "}";
    writeFile(deep);
    testing::internal::CaptureStderr();
    {
        const Defaults store(path());
        EXPECT_TRUE(store.keys().isEmpty());
    }
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(log.contains(QStringLiteral("nested deeper than 256 levels"))) << log.toStdString();
    const QStringList aside = folder().entryList({QStringLiteral("defaults.json.unreadable.*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // Kept byte for byte although it was too deep to parse.
    EXPECT_EQ(readFile(folder().filePath(aside.front())), deep);

    // As deep as allowed: the object and 255 lists inside it.
    writeFile("{\"a\": " + QByteArray(255, '[') + QByteArray(255, ']') + "}");
    const Defaults store(path());
    QVariant inner = store.value(QStringLiteral("a"));
    // Starts at 1 for the outer object and adds one for each list. The innermost list is empty, so
    // value(0) gives an invalid QVariant and ends the loop: 1 + 255 = 256.
    int depth = 1;
    for (; inner.typeId() == QMetaType::QVariantList; ++depth)
        inner = inner.toList().value(0);
    EXPECT_EQ(depth, Defaults::maxDepth);
}

// Entries the program leaves alone are written back as the text they had, not encoded again from a
// decoded value. That keeps a number too large for 64 bits and the odd spacing inside a list.
TEST_F(DefaultsTest, WhatTheProgramDoesNotChangeStaysAsTheFileHoldsIt)
{
    writeFile(R"({"huge": 123456789012345678901234, "unsigned": 18446744073709551615,)"
              R"( "spaced" :  [1,2,   3], "count": 1})");
    Defaults store(path());
    // The largest unsigned 64-bit number. It does not fit a qint64, so it is read as a quint64
    // instead of the usual type.
    EXPECT_EQ(store.value(QStringLiteral("unsigned")), QVariant::fromValue(quint64(18446744073709551615ULL)));

    store.setValue(QStringLiteral("count"), 2);
    // Renaming moves the stored text to the new key without decoding it, so all 24 digits survive.
    store.rename(QStringLiteral("huge"), QStringLiteral("moved"));
    ASSERT_TRUE(store.flush());
    const QByteArray text = readFile(path());
    EXPECT_TRUE(text.contains(R"("moved": 123456789012345678901234)")) << text.toStdString();
    EXPECT_TRUE(text.contains("18446744073709551615")) << text.toStdString();
    EXPECT_TRUE(text.contains("[1,2,   3]")) << text.toStdString();
    EXPECT_FALSE(text.contains("huge")) << text.toStdString();
    const Defaults reread(path());
    EXPECT_EQ(reread.value(QStringLiteral("count")), QVariant(qint64(2)));
    // The keys come back in alphabetical order, not in the order of the file.
    EXPECT_EQ(reread.keys(), (QStringList{QStringLiteral("count"), QStringLiteral("moved"), QStringLiteral("spaced"),
                                          QStringLiteral("unsigned")}));
}

// Keys JSON's grammar allows but no text holds (an unpaired surrogate):
// the entries go aside under readable keys, the rest is read as usual.
TEST_F(DefaultsTest, AKeyThatIsNoTextIsMovedAsideAndTheRestIsRead)
{
    writeFile(R"({"\uD800": 1, "compactBadges": true, "\uDC00x": [2], "nested": {"\uD800": 3}})");
    Defaults store(path());
    EXPECT_TRUE(store.boolValue(QStringLiteral("compactBadges")));
    QStringList aside;
    for (const QString& key : store.keys()) {
        if (key.startsWith(QStringLiteral("unreadable.")))
            aside.append(key);
    }
    ASSERT_EQ(aside.size(), 2) << store.keys().join(u',').toStdString();
    // The new key ends in the escape spelled out as plain characters, a backslash followed by
    // uD800. Either of the two entries may be the one, as their order is not fixed here.
    EXPECT_TRUE(aside[0].endsWith(QStringLiteral(" \\uD800")) || aside[1].endsWith(QStringLiteral(" \\uD800")));
    EXPECT_TRUE(store.contains(QStringLiteral("nested"))) << "a value that decodes to nothing is its reader's to judge";

    store.setValue(QStringLiteral("count"), 1);
    ASSERT_TRUE(store.flush());
    const QByteArray text = readFile(path());
    // The backslash is now an ordinary character of the key, so JSON writes it doubled. The value
    // behind the key is unchanged.
    EXPECT_TRUE(text.contains(R"(\\uD800": 1)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"(\\uDC00x": [2])")) << text.toStdString();
    const Defaults reread(path());
    // The new keys are valid text, so reading the file again loses no entry.
    EXPECT_EQ(reread.keys().size(), store.keys().size());
}

TEST_F(DefaultsTest, AFileThatCannotBeWrittenIsSaidOnceAndTheStoreGoesOnInMemory)
{
    // A file where the folder should be: no write can succeed, not even as root.
    QDir().mkpath(QFileInfo(folder().path()).absolutePath());
    QFile blocker(folder().path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Defaults store(path());
    testing::internal::CaptureStderr();
    store.setValue(QStringLiteral("a"), 1);
    EXPECT_FALSE(store.flush());
    store.setValue(QStringLiteral("b"), 2);
    EXPECT_FALSE(store.flush());
    // Empty until the callback has run, which tells "not answered yet" apart from "answered with
    // false".
    std::optional<bool> saved;
    store.save([&](bool ok) { saved = ok; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 5000));
    const QString failing = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(saved, false);
    ASSERT_TRUE(store.saveError());
    // Three attempts failed, two by flush and one by save, but only the first may log; otherwise
    // each change of a setting would repeat the line.
    EXPECT_EQ(failing.count(QStringLiteral("settings cannot be saved to ")), 1) << failing.toStdString();
    EXPECT_EQ(failing.count(QLatin1Char('\n')), 1) << failing.toStdString();
    EXPECT_EQ(store.value(QStringLiteral("a")), QVariant(qint64(1)));
    EXPECT_EQ(store.value(QStringLiteral("b")), QVariant(qint64(2)));

    // Once the folder can be made, everything in memory reaches the file.
    ASSERT_TRUE(blocker.remove());
    testing::internal::CaptureStderr();
    store.save([&](bool ok) { saved = ok; });
    // saved still holds false from the failed attempt, so the wait is for true and not merely for
    // a value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved == true; }, 5000));
    EXPECT_TRUE(testing::internal::GetCapturedStderr().find("saved to") != std::string::npos);
    EXPECT_FALSE(store.saveError());
    // Nothing was set again after the failures, so the failed changes must have stayed pending
    // until this save.
    EXPECT_EQ(Defaults(path()).value(QStringLiteral("b")), QVariant(qint64(2)));
}

// The user edits the file while the program runs: the next write keeps
// what the program did not change as the file holds it, takes over and
// announces what was changed by hand, and puts the program's own changes
// over it.
TEST_F(DefaultsTest, EditsMadeByHandAreKeptAndTakenOver)
{
    writeFile(R"({"colour": 1, "compact": false, "places": {"a": 1}, "gone": 5})");
    Defaults store(path());
    QStringList announced;
    // Collects the keys from each announcement, so that the list shows exactly what was taken over
    // from the file.
    QObject::connect(&store, &Defaults::editedOnDisk, [&](const QStringList& keys) { announced += keys; });

    // By hand: a key added, a value changed, one removed, and one the
    // program changes itself in the same moment.
    writeFile(R"({"colour": 2, "compact": true, "places": {"a": 1}, "added": "mine"})");
    // The store read false at the start, so this sets the value it already holds. It still has to
    // count as the program's own change, or the true written by hand would win.
    store.setValue(QStringLiteral("compact"), false);
    ASSERT_TRUE(store.flush());

    const Defaults reread(path());
    EXPECT_EQ(reread.value(QStringLiteral("added")), QVariant(QStringLiteral("mine")));
    EXPECT_EQ(reread.value(QStringLiteral("colour")), QVariant(qint64(2)));
    EXPECT_EQ(reread.value(QStringLiteral("compact")), QVariant(false)) << "the program's own change wins";
    EXPECT_FALSE(reread.contains(QStringLiteral("gone")));
    EXPECT_EQ(store.value(QStringLiteral("colour")), QVariant(qint64(2))) << "taken over in memory";
    EXPECT_EQ(store.value(QStringLiteral("added")), QVariant(QStringLiteral("mine")));
    EXPECT_FALSE(store.contains(QStringLiteral("gone")));
    // Sorted so that the check does not depend on the order of the announcement. compact is
    // missing because the program's value won, and places because it did not change.
    announced.sort();
    EXPECT_EQ(announced, (QStringList{QStringLiteral("added"), QStringLiteral("colour"), QStringLiteral("gone")}));

    // Without an edit since, a write takes nothing over.
    announced.clear();
    store.setValue(QStringLiteral("places"), QVariantMap{{QStringLiteral("a"), 2}});
    ASSERT_TRUE(store.flush());
    // The file now differs from what was first read, but through the store's own write, which must
    // not be taken for an edit by hand.
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_EQ(Defaults(path()).value(QStringLiteral("added")), QVariant(QStringLiteral("mine")));
}

// An edit that leaves no JSON object is kept beside the file, and the
// program's settings go in its place.
TEST_F(DefaultsTest, AnEditThatBreaksTheFileIsKeptAside)
{
    writeFile(R"({"colour": 1})");
    Defaults store(path());
    writeFile("{\"colour\": 2,");
    testing::internal::CaptureStderr();
    store.setValue(QStringLiteral("compact"), true);
    // Succeeds although the file on disk is broken at this moment: the store moves it aside and
    // writes its own settings.
    ASSERT_TRUE(store.flush());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the edit is kept in"), std::string::npos) << log;
    const QStringList aside = folder().entryList({QStringLiteral("defaults.json.unreadable.*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(folder().filePath(aside.front())), QByteArray("{\"colour\": 2,"));
    const Defaults reread(path());
    // The value in memory is used, not the 2 from the broken edit.
    EXPECT_EQ(reread.value(QStringLiteral("colour")), QVariant(qint64(1)));
    EXPECT_EQ(reread.value(QStringLiteral("compact")), QVariant(true));
}

// A write that fails on its way to the disk (here past the size the process
// may write, as a full disk fails it) leaves the file as it was, and no
// temporary file beside it.
TEST_F(DefaultsTest, AWriteThatFailsLeavesTheFileAsItWas)
{
    writeFile(R"({"colour":"#ff0000","big":0})");
    Defaults store(path());
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    // The old limit is kept so that it can be put back.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again. The 28 bytes already in the file fit into 64, the new text with its 200 characters
    // does not.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    store.setValue(QStringLiteral("big"), QString(200, QLatin1Char('x')));
    // Kept in a variable and checked later, so that the limit is restored before any check can
    // leave the test.
    const bool saved = store.flush();
    ::setrlimit(RLIMIT_FSIZE, &before);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    ASSERT_TRUE(store.saveError());
    // googletest captures stderr through a temporary file, to which the limit applies as well, so
    // a long message can be cut short. Only its opening words are looked for.
    EXPECT_NE(log.find("settings cannot be saved to "), std::string::npos) << log;
    EXPECT_EQ(readFile(path()), QByteArray(R"({"colour":"#ff0000","big":0})"));
    EXPECT_EQ(folder().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("defaults.json")});

    // The next write that succeeds says so, and holds everything.
    testing::internal::CaptureStderr();
    store.setValue(QStringLiteral("other"), 1);
    EXPECT_TRUE(store.flush());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("saved to"), std::string::npos);
    // The value whose write failed was still pending and went out with the later change.
    EXPECT_EQ(Defaults(path()).string(QStringLiteral("big")), QString(200, QLatin1Char('x')));
}

// A settings file that is a symbolic link (to a dotfiles folder, say) stays
// one, and one that points nowhere yet gets its target made.
TEST_F(DefaultsTest, ASymlinkedFileStaysALinkAndADanglingOneGetsItsTarget)
{
    // Creating a link does not create the folder it lies in, so the folder has to be there first.
    QDir().mkpath(folder().path());
    const QString target = folder().filePath(QStringLiteral("real.json"));
    for (const bool dangling : {true, false}) {
        SCOPED_TRACE(dangling ? "dangling" : "pointing at a file");
        // Removes the link itself, not the file it points to, so the target needs a removal of its
        // own. On the first pass neither exists, and the result is ignored.
        QFile::remove(path());
        QFile::remove(target);
        if (!dangling) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(R"({"kept":true})");
        }
        ASSERT_TRUE(QFile::link(target, path()));
        Defaults store(path());
        store.setValue(QStringLiteral("added"), 2);
        ASSERT_TRUE(store.flush());
        // Renaming a temporary file over this path would replace the link with a plain file, so
        // the store has to write to the place the link points to.
        EXPECT_TRUE(QFileInfo(path()).isSymLink());
        const Defaults reread(target);
        EXPECT_EQ(reread.value(QStringLiteral("added")), QVariant(qint64(2)));
        // The existing target's entry survives the write; in the dangling case there was no file
        // to take it from.
        EXPECT_EQ(reread.contains(QStringLiteral("kept")), !dangling);
    }
}

TEST_F(DefaultsTest, ASecondUnreadableFileDoesNotReplaceTheFirst)
{
    // Both may well fall within the same second.
    testing::internal::CaptureStderr();
    writeFile("first {");
    { const Defaults store(path()); }
    writeFile("second {");
    { const Defaults store(path()); }
    // One line for each file moved aside.
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()).count(QLatin1Char('\n')), 2);

    const QStringList files = folder().entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2);
    QList<QByteArray> contents;
    for (const QString& name : files) {
        // Only the beginning is compared, because two files moved aside within one second cannot
        // both have the bare time stamp as their name.
        EXPECT_TRUE(name.startsWith(QStringLiteral("defaults.json.unreadable."))) << name.toStdString();
        contents.append(readFile(folder().filePath(name)));
    }
    // Sorted because the order of the names does not have to follow the order in which the files
    // were moved aside.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"first {", "second {"}));
}

} // namespace
} // namespace vantora
