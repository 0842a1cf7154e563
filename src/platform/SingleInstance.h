#pragma once

#include <QString>

namespace vantora {

// Keeps a second copy of the program from starting on the same display: an
// advisory lock on a file in the user's runtime folder, which the system
// releases when the holder ends, however it ends.
class SingleInstance
{
public:
    // Tries to take the lock for the given display name.
    explicit SingleInstance(const QString& display);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy holds the lock.
    bool isFirst() const { return first_; }
    QString lockPath() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
    bool first_ = true;
};

} // namespace vantora
