#include "usage/UsageDay.h"

#include "FixedClock.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vantora {
namespace {

TEST(UsageDayTest, TodayIsTheLocalCalendarDayAcrossMidnightAndDaylightSaving)
{
    const struct
    {
        const char* zone;
        const char* utc;
        const char* day;
    } cases[] = {
        // Berlin springs forward on 2024-03-31 and falls back on 2024-10-27.
        {"Europe/Berlin", "2024-03-30T22:59:59Z", "2024-03-30"},
        {"Europe/Berlin", "2024-03-30T23:00:00Z", "2024-03-31"},
        {"Europe/Berlin", "2024-03-31T21:59:59Z", "2024-03-31"},
        {"Europe/Berlin", "2024-03-31T22:00:00Z", "2024-04-01"},
        {"Europe/Berlin", "2024-10-26T21:59:59Z", "2024-10-26"},
        {"Europe/Berlin", "2024-10-26T22:00:00Z", "2024-10-27"},
        {"Europe/Berlin", "2024-10-27T22:59:59Z", "2024-10-27"},
        {"Europe/Berlin", "2024-10-27T23:00:00Z", "2024-10-28"},
        {"Europe/Berlin", "2024-12-31T23:30:00Z", "2025-01-01"},
        // New York springs forward on 2024-03-10 and falls back on 2024-11-03.
        {"America/New_York", "2024-03-10T04:59:59Z", "2024-03-09"},
        {"America/New_York", "2024-03-10T05:00:00Z", "2024-03-10"},
        {"America/New_York", "2024-03-11T03:59:59Z", "2024-03-10"},
        {"America/New_York", "2024-03-11T04:00:00Z", "2024-03-11"},
        {"America/New_York", "2024-11-03T03:59:59Z", "2024-11-02"},
        {"America/New_York", "2024-11-04T04:59:59Z", "2024-11-03"},
        {"America/New_York", "2024-11-04T05:00:00Z", "2024-11-04"},
    };

    // The user's locale must not reach the stamp: no other digits or calendar.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        EXPECT_EQ(UsageDay::today(fixedClock(c.zone, c.utc)), QString::fromLatin1(c.day));
    }
    QLocale::setDefault(saved);
}

TEST(UsageDayTest, DaysOlderThanThirtyCalendarDaysOrNotStampsAreTooOld)
{
    const struct
    {
        const char* zone;
        const char* utc;
        const char* day;
        bool tooOld;
    } cases[] = {
        {"Europe/Berlin", "2024-05-31T12:00:00Z", "2024-05-31", false},
        {"Europe/Berlin", "2024-05-31T12:00:00Z", "2024-05-01", false},
        {"Europe/Berlin", "2024-05-31T12:00:00Z", "2024-04-30", true},
        {"Europe/Berlin", "2024-05-31T12:00:00Z", "1970-01-01", true},
        // A day after today (the clock was set back) waits for its turn.
        {"Europe/Berlin", "2024-05-31T12:00:00Z", "2024-06-01", false},
        {"Europe/Berlin", "2024-05-31T12:00:00Z", "2031-01-01", false},
        // Local 00:30 on 1 June, still 31 May in UTC.
        {"Europe/Berlin", "2024-05-31T22:30:00Z", "2024-05-02", false},
        {"Europe/Berlin", "2024-05-31T22:30:00Z", "2024-05-01", true},
        // Local 23:30 on 30 May, already 31 May in UTC.
        {"America/New_York", "2024-05-31T03:30:00Z", "2024-04-30", false},
        {"America/New_York", "2024-05-31T03:30:00Z", "2024-04-29", true},
        // The window holds a change to summer time: one hour short.
        {"Europe/Berlin", "2024-04-15T10:00:00Z", "2024-03-16", false},
        {"Europe/Berlin", "2024-04-15T10:00:00Z", "2024-03-15", true},
        // The window holds a change back to winter time: one hour long, so
        // 30 × 24 hours would fall short of the thirtieth day.
        {"Europe/Berlin", "2024-11-10T00:30:00Z", "2024-10-11", false},
        {"Europe/Berlin", "2024-11-10T00:30:00Z", "2024-10-10", true},
        {"America/New_York", "2024-11-20T12:00:00Z", "2024-10-21", false},
        {"America/New_York", "2024-11-20T12:00:00Z", "2024-10-20", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc + " " + c.day);
        EXPECT_EQ(UsageDay::isTooOld(QString::fromLatin1(c.day), fixedClock(c.zone, c.utc)), c.tooOld);
    }

    const DayClock clock = fixedClock("Europe/Berlin", "2024-05-31T12:00:00Z");
    for (const QString& text : {
             QString(), QStringLiteral("yesterday"), QStringLiteral("2024-5-31"), QStringLiteral("2024-05-3"),
             QStringLiteral("24-05-31"), QStringLiteral("2024/05/31"), QStringLiteral("2024-02-30"),
             QStringLiteral("2024-13-01"), QStringLiteral(" 2024-05-31"), QStringLiteral("2024-05-31 "),
             QStringLiteral("2024-05-31T00:00"), QString::fromUtf8("２０２４-０５-３１"),
             QString::fromUtf8("٢٠٢٤-٠٥-٣١")}) {
        EXPECT_TRUE(UsageDay::isTooOld(text, clock)) << qPrintable(text);
    }
}

TEST(UsageDayTest, TheSystemClockKeepsTheZoneOfItsFirstUse)
{
    const QTimeZone zone = DayClock::system().timeZone();
    ASSERT_TRUE(zone.isValid());
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");

    // A zone far from any likely test machine's, so a re-read would show.
    qputenv("TZ", zone.id() == "Pacific/Kiritimati" ? "Pacific/Pago_Pago" : "Pacific/Kiritimati");
    tzset();
    EXPECT_EQ(DayClock::system().timeZone(), zone);
    EXPECT_EQ(UsageDay::today(), QDateTime::currentDateTimeUtc().toTimeZone(zone).date().toString(Qt::ISODate));

    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace
} // namespace vantora
