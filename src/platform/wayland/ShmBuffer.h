#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <memory>

struct wl_buffer;
struct wl_shm;

namespace vantora {

// One picture the compositor can read: shared memory wrapped by a QImage to
// paint into, and the wl_buffer that hands it over. The compositor says when
// it is done reading (released()); until then it must not be painted.
class ShmBuffer
{
public:
    // Absent when the memory cannot be had.
    static std::unique_ptr<ShmBuffer> make(wl_shm* shm, QSize size);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    QImage& image() { return image_; }
    QSize size() const { return image_.size(); }

    bool busy() const { return busy_; }
    void setBusy() { busy_ = true; }
    void release() { busy_ = false; }

    // What changed in the picture since this buffer was last painted.
    QRegion& stale() { return stale_; }

private:
    ShmBuffer() = default;

    wl_buffer* buffer_ = nullptr;
    void* memory_ = nullptr;
    std::size_t bytes_ = 0;
    QImage image_;
    QRegion stale_;
    bool busy_ = false;
};

} // namespace vantora
