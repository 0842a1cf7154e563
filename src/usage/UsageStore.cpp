#include "usage/UsageStore.h"

#include "base/Log.h"
#include "platform/Defaults.h"
#include "usage/UsageDay.h"

#include <QVariantMap>

#include <cmath>
#include <limits>
#include <optional>

namespace vantora::UsageStore {

namespace {

const QString countsKey = QStringLiteral("usageCounts");
const QString asidePrefix = QStringLiteral("usageCounts.unreadable.");

std::optional<qint64> count(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        // A whole real such as 3.0 is the count it names; the number bridging
        // of the store this format comes from reads it the same way.
        const double real = value.toDouble();
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::trunc(real) == real && real >= -limit && real < limit)
            return qint64(real);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<Counts> parse(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    Counts counts;
    const QVariantMap days = stored.toMap();
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        if (day.value().typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        DayCounts& dayCounts = counts[day.key()];
        const QVariantMap actions = day.value().toMap();
        for (auto action = actions.cbegin(); action != actions.cend(); ++action) {
            const std::optional<qint64> n = count(action.value());
            if (!n)
                return std::nullopt;
            dayCounts.insert(action.key(), *n);
        }
    }
    return counts;
}

void moveAside(Defaults& defaults, const DayClock& clock)
{
    const QString time = clock.now().toUTC().toString(Qt::ISODate);
    QString aside = asidePrefix + time;
    // A second unreadable value within the same second must not replace the
    // first copy.
    for (int n = 2; defaults.contains(aside); ++n)
        aside = asidePrefix + time + QLatin1Char('.') + QString::number(n);

    // As the file holds it, digit for digit.
    defaults.rename(countsKey, aside);
    Log::write(QStringLiteral("usageCounts had an unexpected shape, moved to %1.").arg(aside));
}

void write(Defaults& defaults, const Counts& counts)
{
    QVariantMap days;
    for (auto day = counts.cbegin(); day != counts.cend(); ++day) {
        QVariantMap actions;
        for (auto action = day.value().cbegin(); action != day.value().cend(); ++action)
            actions.insert(action.key(), action.value());
        days.insert(day.key(), actions);
    }
    defaults.setValue(countsKey, days);
}

} // namespace

Counts all(Defaults& defaults, const DayClock& clock)
{
    const QVariant stored = defaults.value(countsKey);
    if (!stored.isValid())
        return {};
    if (std::optional<Counts> counts = parse(stored))
        return *std::move(counts);
    moveAside(defaults, clock);
    return {};
}

void increment(Defaults& defaults, const QString& action, const QString& day, const DayClock& clock)
{
    Counts counts = all(defaults, clock);
    qint64& n = counts[day][action];
    // At the limit the count stays there instead of wrapping to a negative.
    if (n < std::numeric_limits<qint64>::max())
        ++n;
    write(defaults, counts);
}

QStringList completedDays(Defaults& defaults, const DayClock& clock)
{
    const QString today = UsageDay::today(clock);
    QStringList days;
    // The keys come sorted as text, which is oldest first for day stamps.
    for (const QString& day : all(defaults, clock).keys()) {
        if (day < today)
            days.append(day);
    }
    return days;
}

void remove(Defaults& defaults, const QString& day, const DayClock& clock)
{
    remove(defaults, QStringList{day}, clock);
}

void remove(Defaults& defaults, const QStringList& days, const DayClock& clock)
{
    Counts counts = all(defaults, clock);
    for (const QString& day : days)
        counts.remove(day);
    write(defaults, counts);
}

void removeAll(Defaults& defaults)
{
    defaults.remove(countsKey);
}

} // namespace vantora::UsageStore
