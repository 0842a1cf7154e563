#pragma once

#include "usage/DayClock.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace vantora {

// A clock stopped at a UTC moment such as "2024-03-30T23:00:00Z", counting
// days in the named zone.
inline DayClock fixedClock(const char* zone, const char* utc)
{
    const QTimeZone timeZone{QByteArray(zone)};
    const QDateTime moment = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODateWithMs);
    EXPECT_TRUE(timeZone.isValid()) << zone;
    EXPECT_TRUE(moment.isValid()) << utc;
    return DayClock(timeZone, [moment] { return moment; });
}

} // namespace vantora
