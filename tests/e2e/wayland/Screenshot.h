#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vantora::e2e {

struct Rgb
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A screenshot as grim writes it in binary PPM: the whole layout, its
// top-left corner at the layout's.
class Screenshot
{
public:
    // Nothing when the file is no 8-bit binary PPM.
    static std::optional<Screenshot> read(const std::filesystem::path& path);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb pixel(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};

} // namespace vantora::e2e
