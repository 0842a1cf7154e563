#include "usage/UsageDay.h"

#include <QCalendar>
#include <QLocale>

#include <optional>

namespace vantora::UsageDay {

namespace {

const QString format = QStringLiteral("yyyy-MM-dd");

QString stamp(QDate day)
{
    return QLocale::c().toString(day, format, QCalendar(QCalendar::System::Gregorian));
}

// Only the exact form counts: the store and the reporting cycle compare
// stamps as text, so "2024-5-1" would sort among the wrong days.
std::optional<QDate> parse(const QString& text)
{
    const QDate day = QLocale::c().toDate(text, format, QCalendar(QCalendar::System::Gregorian));
    if (!day.isValid() || stamp(day) != text)
        return std::nullopt;
    return day;
}

} // namespace

QString today(const DayClock& clock)
{
    return stamp(clock.today());
}

bool isTooOld(const QString& day, const DayClock& clock)
{
    const std::optional<QDate> parsed = parse(day);
    if (!parsed)
        return true;
    // Calendar days, not 24-hour steps, so a daylight-saving change inside
    // the window neither keeps nor drops a day early.
    return *parsed < clock.today().addDays(-maxAgeDays);
}

} // namespace vantora::UsageDay
