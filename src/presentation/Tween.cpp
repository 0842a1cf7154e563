#include "presentation/Tween.h"

#include <algorithm>
#include <cmath>

namespace vantora {

namespace {

// The cubic Bézier from (0,0) to (1,1) through (0.42,0) and (0.58,1): the
// usual ease-in-out. x(s) is solved for s by Newton's method, falling back
// to bisection where the slope is too flat to trust.
constexpr double x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;

double bezier(double a, double b, double s)
{
    const double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

double bezierSlope(double a, double b, double s)
{
    const double u = 1 - s;
    return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
}

double easeInOut(double x)
{
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(x1, x2, s) - x;
        if (std::abs(error) < 1e-7)
            return bezier(y1, y2, s);
        const double slope = bezierSlope(x1, x2, s);
        if (std::abs(slope) < 1e-6)
            break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double lo = 0, hi = 1;
    s = x;
    for (int i = 0; i < 40 && hi - lo > 1e-7; ++i) {
        if (bezier(x1, x2, s) < x)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return bezier(y1, y2, s);
}

} // namespace

double ease(Curve curve, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    if (p <= 0 || p >= 1)
        return p;
    return curve == Curve::linear ? p : easeInOut(p);
}

double Tween::valueAt(double now) const
{
    if (!runsAt(now))
        return to;
    const double progress = duration > 0 ? (now - start) / duration : 1;
    return from + (to - from) * ease(curve, progress);
}

} // namespace vantora
