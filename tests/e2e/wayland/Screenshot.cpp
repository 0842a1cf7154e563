/*
 * Keeps a picture as packed 8-bit RGB rows, and cuts, rescales, measures and compares it. All of
 * it rests on rgb_ holding exactly width × height × 3 bytes, with pixel (x, y) at (y × width + x)
 * × 3; read() and fromRgb() check this, and the methods that build new pictures keep it. An
 * unreadable file gives nothing, while wrong sizes or coordinates in a call throw.
 */
#include "Screenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
    // Extraction skips whitespace between the fields but knows no comment lines: a '#' where a
    // number belongs makes it fail, and the file is refused.
    if (!(in >> magic >> shot.width_ >> shot.height_ >> maxValue) || magic != "P6" || maxValue != 255
        || shot.width_ <= 0 || shot.height_ <= 0)
        return std::nullopt;
    in.get(); // the one whitespace before the samples
    // Widened before multiplying, so large pictures do not overflow int.
    shot.rgb_.resize(std::size_t(shot.width_) * std::size_t(shot.height_) * 3);
    // A file with too few samples fails here; bytes after the last sample are ignored.
    if (!in.read(reinterpret_cast<char*>(shot.rgb_.data()), std::streamsize(shot.rgb_.size())))
        return std::nullopt;
    return shot;
}

Screenshot Screenshot::fromRgb(int width, int height, std::vector<std::uint8_t> rgb)
{
    // Negative sizes are refused before the casts would turn them into huge ones. Unlike in
    // read(), an empty picture is allowed.
    if (width < 0 || height < 0 || rgb.size() != std::size_t(width) * std::size_t(height) * 3)
        throw std::invalid_argument("RGB samples do not fill the picture");
    Screenshot shot;
    shot.width_ = width;
    shot.height_ = height;
    shot.rgb_ = std::move(rgb);
    return shot;
}

Rgb Screenshot::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("pixel outside the screenshot");
    // In a picture 4800 wide, pixel (2, 1) starts at (4800 + 2) × 3 = 14406.
    const std::size_t at = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3;
    return {rgb_[at], rgb_[at + 1], rgb_[at + 2]};
}

Screenshot::Bounds Screenshot::bounds(const std::function<bool(Rgb)>& matches, const Box& within) const
{
    // The edges start inside out, so the first match sets all four.
    int left = width_, top = height_, right = -1, bottom = -1, count = 0;
    for (int y = std::max(0, within.y); y < std::min(height_, within.y + within.height); ++y) {
        for (int x = std::max(0, within.x); x < std::min(width_, within.x + within.width); ++x) {
            if (!matches(pixel(x, y)))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Without a match the edges are still inside out and would give a negative size.
    if (count == 0)
        return {};
    // Both edges are inclusive, hence the + 1: a single match at (5, 7) gives a box at (5, 7) of 1
    // by 1.
    return {Box{left, top, right - left + 1, bottom - top + 1}, count};
}

Screenshot Screenshot::part(int x, int y, int width, int height) const
{
    const int left = std::clamp(x, 0, width_);
    const int top = std::clamp(y, 0, height_);
    // Clamped from left upwards, so the size never turns negative. In a picture 100 wide, x -10
    // with width 30 keeps columns 0 to 19, and x 120 keeps none.
    const int right = std::clamp(x + width, left, width_);
    const int bottom = std::clamp(y + height, top, height_);
    Screenshot cut;
    cut.width_ = right - left;
    cut.height_ = bottom - top;
    for (int row = top; row < bottom; ++row) {
        const auto from = rgb_.begin() + std::ptrdiff_t((std::size_t(row) * std::size_t(width_) + std::size_t(left)) * 3);
        cut.rgb_.insert(cut.rgb_.end(), from, from + std::ptrdiff_t(cut.width_) * 3);
    }
    return cut;
}

Screenshot Screenshot::nearestShrunkAndEnlarged(double factor) const
{
    const int smallWidth = std::max(1, int(std::lround(width_ / factor)));
    const int smallHeight = std::max(1, int(std::lround(height_ / factor)));
    // Maps the centre of a pixel in one size to the pixel of the other that holds it. With width 6
    // and factor 2 the small picture is 3 wide; columns 0 and 1 go to its 0 and back to 1, columns
    // 2 and 3 to its 1 and back to 3.
    const auto nearest = [](int at, int from, int to) { return std::min(to - 1, int((at + 0.5) * to / from)); };
    Screenshot back;
    back.width_ = width_;
    back.height_ = height_;
    back.rgb_.resize(rgb_.size());
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // Into the small picture, and the source pixel of that one.
            const int sx = nearest(nearest(x, width_, smallWidth), smallWidth, width_);
            const int sy = nearest(nearest(y, height_, smallHeight), smallHeight, height_);
            const Rgb c = pixel(sx, sy);
            const std::size_t at = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3;
            back.rgb_[at] = std::uint8_t(c.r);
            back.rgb_[at + 1] = std::uint8_t(c.g);
            back.rgb_[at + 2] = std::uint8_t(c.b);
        }
    }
    return back;
}

Screenshot Screenshot::nearestShrunk(double factor) const
{
    Screenshot small;
    small.width_ = std::max(1, int(std::lround(width_ / factor)));
    small.height_ = std::max(1, int(std::lround(height_ / factor)));
    for (int y = 0; y < small.height_; ++y) {
        for (int x = 0; x < small.width_; ++x) {
            // The size is rounded, so the last centre can fall outside: width 5 at factor 2 gives
            // 3 columns, and the third asks for column 5, held at 4.
            const Rgb c = pixel(std::min(width_ - 1, int((x + 0.5) * factor)), std::min(height_ - 1, int((y + 0.5) * factor)));
            small.rgb_.insert(small.rgb_.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
        }
    }
    return small;
}

// Divides the sum of squared steps by the sum of steps. An edge of 200 in one step gives 40000 /
// 200 = 200; spread over four steps of 50 it gives 10000 / 200 = 50.
double Screenshot::edgeSteepness() const
{
    const auto brightness = [this](int x, int y) {
        const Rgb c = pixel(x, y);
        return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    };
    double steps = 0;
    double weighted = 0;
    // The last row and column are only neighbours, as each pixel is compared with the one to its
    // right and the one below.
    for (int y = 0; y + 1 < height_; ++y) {
        for (int x = 0; x + 1 < width_; ++x) {
            const double here = brightness(x, y);
            for (const double step : {std::abs(brightness(x + 1, y) - here), std::abs(brightness(x, y + 1) - here)}) {
                steps += step;
                weighted += step * step;
            }
        }
    }
    // A picture of one flat colour has no steps, and this avoids dividing zero by zero.
    return steps > 0 ? weighted / steps : 0;
}

int Screenshot::differingPixels(const Screenshot& other, int tolerance) const
{
    // The larger area is returned. Past this check both buffers have the same length, so one index
    // serves both.
    if (width_ != other.width_ || height_ != other.height_)
        return std::max(width_ * height_, other.width_ * other.height_);
    int count = 0;
    for (std::size_t i = 0; i < rgb_.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs(int(rgb_[i + c]) - int(other.rgb_[i + c])) > tolerance) {
                ++count;
                // One channel is enough; without the break a pixel could count up to three times.
                break;
            }
        }
    }
    return count;
}

bool Screenshot::writePpm(const std::filesystem::path& path) const
{
    std::ofstream out(path, std::ios::binary);
    // Exactly one newline follows 255, as read() skips a single byte before the samples.
    out << "P6\n" << width_ << ' ' << height_ << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb_.data()), std::streamsize(rgb_.size()));
    return bool(out);
}

} // namespace vantora::e2e
