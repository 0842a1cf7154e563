#pragma once

#include "harness/Rgb.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vantora::e2e {

// A screenshot of the whole layout, its top-left corner at the layout's: as
// grim writes it in binary PPM, or as a compositor's own tool gives it.
class Screenshot
{
public:
    struct Box
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    };

    // Nothing when the file is no 8-bit binary PPM.
    static std::optional<Screenshot> read(const std::filesystem::path& path);
    // Rows of RGB triplets, top to bottom.
    static Screenshot fromRgb(int width, int height, std::vector<std::uint8_t> rgb);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb pixel(int x, int y) const;

    // The smallest box around the pixels within the rectangle that match,
    // and how many do (none: an empty box).
    struct Bounds
    {
        Box box;
        int count = 0;
    };
    Bounds bounds(const std::function<bool(Rgb)>& matches, const Box& within) const;
    // The part within the rectangle, clipped to the picture.
    Screenshot part(int x, int y, int width, int height) const;
    // Each pixel taken from the nearest of a picture scaled by factor, then
    // scaled back to this size: the picture itself where it was drawn at
    // 1/factor of its resolution and enlarged without smoothing.
    Screenshot nearestShrunkAndEnlarged(double factor) const;
    // Every pixel of this one nearest to a pixel of a picture 1/factor the
    // size.
    Screenshot nearestShrunk(double factor) const;
    // How steep the picture's edges are: the mean step in brightness between
    // neighbours, each step weighted by itself. An edge drawn at the
    // resolution shown rises in one or two steps; one enlarged with smoothing
    // by a factor rises in as many times more, each that much lower.
    double edgeSteepness() const;
    // Pixels whose channels differ by more than tolerance; pictures of
    // different sizes differ everywhere.
    int differingPixels(const Screenshot& other, int tolerance = 0) const;
    bool writePpm(const std::filesystem::path& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};

} // namespace vantora::e2e
