#pragma once

#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantora::test {

// Empties the real settings file of the test run (the test main points
// XDG_CONFIG_HOME at a temporary folder) and what the store holds in memory.
inline void freshDefaults()
{
    // A write still under way would bring the file back.
    Defaults::standard().flush();
    QFile::remove(Defaults::standard().filePath());
    Defaults::standard().reload();
}

// While it lives, the settings file cannot be written, not even by root: a
// file stands where its folder should be. What the store holds in memory
// stays there.
class UnwritableDefaults
{
public:
    UnwritableDefaults()
        : folder_(QFileInfo(Defaults::standard().filePath()).absolutePath())
    {
        Defaults::standard().flush();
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
