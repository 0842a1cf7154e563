#pragma once

namespace vantora {

// How a change moves from its start to its end over its duration.
enum class Curve { linear, easeInOut };

// The position along the curve, 0…1, at progress 0…1.
double ease(Curve curve, double progress);

// One value changing over time, evaluated at whatever time a frame asks for:
// no timer of its own, so any number of them advance on one clock.
struct Tween
{
    double from = 0;
    double to = 0;
    double start = 0; // ms on the clock
    double duration = 0; // ms
    Curve curve = Curve::linear;

    // Whether the change is still under way at the time.
    bool runsAt(double now) const { return now < start + duration; }
    double valueAt(double now) const;
};

} // namespace vantora
