/*
 * Colour measures for judging pixels: hue, chroma and brightness all derive from the largest and
 * smallest channel.
 */
#include "Rgb.h"

#include <algorithm>
#include <cmath>

namespace vantora::e2e {

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "rgb(" << c.r << ',' << c.g << ',' << c.b << ')';
}

double Rgb::hue() const
{
    const int hi = std::max({r, g, b});
    const int lo = std::min({r, g, b});
    if (hi == lo)
        return 0;
    const double d = hi - lo;
    double h;
    if (hi == r)
        h = std::fmod((g - b) / d, 6.0);
    else if (hi == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h *= 60;
    // More blue than green under a leading red goes negative: (255, 0, 51) gives -0.2, then -12,
    // and returns 348.
    return h < 0 ? h + 360 : h;
}

int Rgb::chroma() const
{
    return std::max({r, g, b}) - std::min({r, g, b});
}

int Rgb::brightness() const
{
    return std::max({r, g, b});
}

double hueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    // 350 and 10 differ by 340, so the shorter way round is 20.
    return std::min(d, 360 - d);
}

} // namespace vantora::e2e
