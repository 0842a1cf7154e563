#pragma once

#include "platform/Defaults.h"

#include <QFile>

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

} // namespace vantora::test
