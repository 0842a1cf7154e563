/*
 * Checks that one SingleInstance at a time holds a settings folder, that the folder's identity
 * does not depend on how its path is written, and that destroying the holder frees it.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vantora {
namespace {

TEST(SingleInstanceTest, OneHolderPerSettingsFolder)
{
    const QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("config/vantora"));

    auto first = std::make_unique<SingleInstance>(settings);
    EXPECT_TRUE(first->isFirst());
    EXPECT_TRUE(QDir(settings).exists()) << "made when missing";
    // This temporary dies at the end of the statement; the next check shows that a refused
    // instance does not release the holder's claim.
    EXPECT_FALSE(SingleInstance(settings).isFirst());
    // The same folder by another path.
    EXPECT_FALSE(SingleInstance(dir.filePath(QStringLiteral("config/./vantora"))).isFirst());
    EXPECT_TRUE(SingleInstance(dir.filePath(QStringLiteral("other/vantora"))).isFirst());

    first.reset();
    const SingleInstance next(settings);
    EXPECT_TRUE(next.isFirst());
    EXPECT_FALSE(SingleInstance(settings).isFirst());
    EXPECT_EQ(QDir(settings).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "the lock leaves nothing in the folder";
}

} // namespace
} // namespace vantora
