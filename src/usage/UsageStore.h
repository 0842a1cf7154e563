#pragma once

#include "usage/DayClock.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace vantora {

class Defaults;

// The per-day counts under "usageCounts": day stamp to (action name to count).
// Always read whole, changed in memory and written back whole.
namespace UsageStore {

// Action name to the number of times it happened that day.
using DayCounts = QMap<QString, qint64>;
// Day stamp to that day's counts.
using Counts = QMap<QString, DayCounts>;

// Everything stored; empty when nothing is. A value of another shape is moved
// to "usageCounts.unreadable." followed by the UTC time, and reads as empty.
Counts all(Defaults& defaults, const DayClock& clock = DayClock::system());

void increment(Defaults& defaults, const QString& action, const QString& day,
               const DayClock& clock = DayClock::system());

// The stored days before today, oldest first.
QStringList completedDays(Defaults& defaults, const DayClock& clock = DayClock::system());

// Writes the dictionary back even when the day was not there or nothing is
// left, so an empty dictionary may stay stored.
void remove(Defaults& defaults, const QString& day, const DayClock& clock = DayClock::system());
// The same for several days at once.
void remove(Defaults& defaults, const QStringList& days, const DayClock& clock = DayClock::system());

// Removes "usageCounts"; copies moved aside stay.
void removeAll(Defaults& defaults);

} // namespace UsageStore

} // namespace vantora
