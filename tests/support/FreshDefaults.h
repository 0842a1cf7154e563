#pragma once

#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantora::test {

// The settings store the tests share: the real settings file of the test run
// (the test main points XDG_CONFIG_HOME at a temporary folder and makes the
// store there before any test runs).
Defaults& defaults();

// Empties the real settings file of the test run and what the store holds in
// memory.
inline void freshDefaults()
{
    // A write still under way would bring the file back.
    defaults().flush();
    QFile::remove(defaults().filePath());
    defaults().reload();
}

// While it lives, the settings file cannot be written, not even by root: a
// file stands where its folder should be. What the store holds in memory
// stays there.
class UnwritableDefaults
{
public:
    UnwritableDefaults()
        : folder_(QFileInfo(defaults().filePath()).absolutePath())
    {
        defaults().flush();
        QDir(folder_).removeRecursively();
        QFile blocker(folder_);
        blocker.open(QIODevice::WriteOnly);
    }
    ~UnwritableDefaults() { QFile::remove(folder_); }

    UnwritableDefaults(const UnwritableDefaults&) = delete;
    UnwritableDefaults& operator=(const UnwritableDefaults&) = delete;

private:
    QString folder_;
};

} // namespace vantora::test
