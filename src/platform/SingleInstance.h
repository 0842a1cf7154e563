#pragma once

#include <QString>

namespace vantora {

// Keeps a second copy of the program from running on the same settings,
// whatever display or session it is started in: an advisory lock on the
// settings folder itself, which needs no right to write there and which the
// system releases when the holder ends, however it ends.
class SingleInstance
{
public:
    // Tries to take the lock on the folder, making the folder when needed.
    explicit SingleInstance(const QString& settingsFolder);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy holds the lock. Where the folder cannot be
    // locked at all (it cannot be made), the copy counts as the first: it
    // cannot tell.
    bool isFirst() const { return first_; }
    const QString& folder() const { return folder_; }

private:
    QString folder_;
    int fd_ = -1;
    bool first_ = true;
};

} // namespace vantora
