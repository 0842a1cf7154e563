#include "platform/SingleInstance.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vantora {
namespace {

class SingleInstanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        hadRuntimeDir_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (hadRuntimeDir_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    QTemporaryDir runtime_;

private:
    QByteArray saved_;
    bool hadRuntimeDir_ = false;
};

TEST_F(SingleInstanceTest, OneHolderPerDisplay)
{
    auto first = std::make_unique<SingleInstance>(QStringLiteral(":0"));
    EXPECT_TRUE(first->isFirst());
    EXPECT_EQ(QFileInfo(first->lockPath()).absolutePath(), runtime_.path());

    EXPECT_FALSE(SingleInstance(QStringLiteral(":0")).isFirst());
    // Other spellings of the same display.
    EXPECT_FALSE(SingleInstance(QStringLiteral(":0.0")).isFirst());
    EXPECT_FALSE(SingleInstance(QStringLiteral(":0.1")).isFirst());
    EXPECT_FALSE(SingleInstance(QStringLiteral("unix:0")).isFirst());
    EXPECT_TRUE(SingleInstance(QStringLiteral(":1")).isFirst());
    EXPECT_TRUE(SingleInstance(QStringLiteral("localhost:10.0")).isFirst());

    first.reset();
    const SingleInstance next(QStringLiteral(":0"));
    EXPECT_TRUE(next.isFirst());
    EXPECT_FALSE(SingleInstance(QStringLiteral(":0")).isFirst());
}

TEST_F(SingleInstanceTest, DisplayNameCannotLeaveTheRuntimeFolder)
{
    const SingleInstance odd(QStringLiteral("../../etc/x:0"));
    EXPECT_TRUE(odd.isFirst());
    EXPECT_EQ(QFileInfo(odd.lockPath()).absolutePath(), runtime_.path());
}

} // namespace
} // namespace vantora
