#pragma once

#include <ostream>

namespace vantora::e2e {

// A colour read off the screen, 0-255 a channel.
struct Rgb
{
    int r = 0;
    int g = 0;
    int b = 0;

    bool operator==(const Rgb&) const = default;
    // Hue in degrees [0, 360); meaningless when chroma() is small.
    double hue() const;
    int chroma() const;
    int brightness() const; // the largest channel
};

std::ostream& operator<<(std::ostream& out, const Rgb& c);

// Hue distance in degrees, on the circle.
double hueDistance(double a, double b);

} // namespace vantora::e2e
