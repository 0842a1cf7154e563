#include "Screenshot.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace vantora::e2e {

std::optional<Screenshot> Screenshot::read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Screenshot shot;
    if (!(in >> magic >> shot.width_ >> shot.height_ >> maxValue) || magic != "P6" || maxValue != 255
        || shot.width_ <= 0 || shot.height_ <= 0)
        return std::nullopt;
    in.get(); // the one whitespace before the samples
    shot.rgb_.resize(std::size_t(shot.width_) * std::size_t(shot.height_) * 3);
    if (!in.read(reinterpret_cast<char*>(shot.rgb_.data()), std::streamsize(shot.rgb_.size())))
        return std::nullopt;
    return shot;
}

Rgb Screenshot::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("pixel outside the screenshot");
    const std::size_t at = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3;
    return {rgb_[at], rgb_[at + 1], rgb_[at + 2]};
}

} // namespace vantora::e2e
