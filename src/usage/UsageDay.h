#pragma once

#include "usage/DayClock.h"

#include <QString>

namespace vantora {

// Day stamps: a local calendar day as "yyyy-MM-dd", Gregorian, ASCII digits.
// Stamps of the same length sort as text in the order of their days.
namespace UsageDay {

// The most days a day's counts are kept.
inline constexpr int maxAgeDays = 30;

QString today(const DayClock& clock = DayClock::system());

// True when the day lies more than maxAgeDays calendar days before today, or
// when the text is not a day stamp at all.
bool isTooOld(const QString& day, const DayClock& clock = DayClock::system());

} // namespace UsageDay

} // namespace vantora
