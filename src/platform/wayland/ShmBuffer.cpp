/*
 * Allocates one anonymous shared-memory picture and exposes it twice: as a wl_buffer the
 * compositor reads and as a QImage painted in this process. Both views use the same bytes, so
 * painting needs no extra copy, and the compositor's release event clears the busy mark through
 * the listener.
 */
#include "platform/wayland/ShmBuffer.h"

#include "WaylandProtocols.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vantora {

namespace {

const wl_buffer_listener bufferListener = {
    .release = [](void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->release(); },
};

} // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::make(wl_shm* shm, QSize size)
{
    if (!shm || size.isEmpty())
        return nullptr;
    // Four bytes a pixel and no padding between rows: 300 by 200 gives a stride of 1200 and 240000
    // bytes.
    const int stride = size.width() * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(size.height());
    const int fd = memfd_create("vantora-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, off_t(bytes)) < 0) {
        ::close(fd);
        return nullptr;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    // The compositor may map it but never shrink it under us.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int(bytes));
    std::unique_ptr<ShmBuffer> buffer(new ShmBuffer);
    buffer->buffer_ = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
    // The wl_buffer keeps the pool's memory alive and the mapping outlives its descriptor, so both
    // handles can go now.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    buffer->memory_ = memory;
    buffer->bytes_ = bytes;
    // ARGB8888 in little-endian memory is what QImage calls ARGB32, and the
    // compositor expects premultiplied alpha.
    buffer->image_ = QImage(static_cast<uchar*>(memory), size.width(), size.height(), stride,
                            QImage::Format_ARGB32_Premultiplied);
    buffer->image_.fill(Qt::transparent);
    wl_buffer_add_listener(buffer->buffer_, &bufferListener, buffer.get());
    return buffer;
}

ShmBuffer::~ShmBuffer()
{
    // The image only borrows the mapping, so it is dropped before munmap takes the memory away.
    image_ = QImage();
    if (buffer_)
        wl_buffer_destroy(buffer_);
    if (memory_)
        munmap(memory_, bytes_);
}

} // namespace vantora
