/*
 * Runs one reporting attempt as a chain of callbacks on the main thread. cycle() discards old
 * days, lists the completed ones and hands them to next(), which sends one day at a time: send()
 * builds the payload and has the settings saved, post() gives it to the sender, and the answer
 * leads back to next() or ends the chain. The position and the caller's callback travel in a
 * shared Cycle. Each continuation holds only a weak reference to the reporter, so an answer that
 * arrives after its destruction ends there without calling back.
 */
#include "usage/UsageReporter.h"

#include "base/Log.h"
#include "platform/Defaults.h"
#include "usage/UsageDay.h"
#include "usage/UsagePayload.h"
#include "usage/UsageStore.h"

#include <QCoreApplication>

namespace vantora {

namespace {

// A server that echoes the request in its error body would put the install
// id into the log; the log never holds it.
void logReportText(const Defaults& defaults, QString text)
{
    // An empty id is skipped because replacing an empty string would insert the placeholder
    // between all characters.
    if (const std::optional<QString> id = defaults.string(QStringLiteral("installID")); id && !id->isEmpty())
        text.replace(*id, QStringLiteral("<install id>"));
    Log::write(text);
}

} // namespace

struct UsageReporter::Cycle
{
    QStringList days;
    qsizetype index = 0;
    // The last refusal of this cycle; it becomes lastError when no failure
    // stops the cycle.
    std::optional<QString> refusal;
    std::function<void(CycleOutcome)> done;
};

UsageReporter::Setup UsageReporter::standardSetup()
{
    return {UsageSender::endpoint(), UsageSender::limits, AppVersion::info()};
}

UsageReporter::UsageReporter(HttpClient& client, Defaults& defaults, const DayClock& clock)
    : UsageReporter(client, defaults, clock, standardSetup())
{
}

UsageReporter::UsageReporter(HttpClient& client, Defaults& defaults, const DayClock& clock, Setup setup)
    : client_(client)
    , defaults_(defaults)
    , clock_(clock)
    , setup_(std::move(setup))
    , self_(std::make_shared<UsageReporter*>(this))
{
}

UsageReporter::~UsageReporter() = default;

bool UsageReporter::isPermanent(qint64 status)
{
    // A 404 drops the day for good, while 408, 429, 503 or a redirect such as 302 keep it for a
    // later attempt.
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

QString UsageReporter::description(const Error& error)
{
    if (const auto* failure = std::get_if<UsageSender::HTTPFailure>(&error))
        return failure->description();
    if (const auto* missing = std::get_if<AppVersion::Missing>(&error))
        return missing->description();
    if (const auto* unsaved = std::get_if<SettingsNotSaved>(&error))
        return unsaved->description();
    // Holds only because the three other alternatives are ruled out above; a type added to Error
    // needs its own branch, or std::get throws here.
    return std::get<TransportError>(error).description;
}

void UsageReporter::dropTooOld()
{
    QStringList tooOld;
    for (const QString& day : UsageStore::all(defaults_, clock_).keys()) {
        if (UsageDay::isTooOld(day, clock_))
            tooOld.append(day);
    }
    // Leaves early because remove() writes the store back even when there is nothing to take out.
    if (tooOld.isEmpty())
        return;
    // All in one write, however many there are.
    UsageStore::remove(defaults_, tooOld, clock_);
    for (const QString& day : std::as_const(tooOld))
        Log::write(QStringLiteral("dropped usage counts for %1, older than %2 days.").arg(day).arg(UsageDay::maxAgeDays));
}

void UsageReporter::send(const QString& day, std::function<void(SendResult)> done)
{
    const UsageStore::Counts stored = UsageStore::all(defaults_, clock_);
    const auto counts = stored.constFind(day);
    if (counts == stored.cend()) {
        done({});
        return;
    }
    // May create the install id, so it comes before the save that puts the id in the file.
    const auto payload = UsagePayload::make(defaults_, day, *counts, setup_.info);
    if (!payload) {
        done(unexpected(Error(payload.error())));
        return;
    }
    const std::weak_ptr<UsageReporter*> alive = self_;
    defaults_.save([alive, day, payload = *payload, done = std::move(done)](bool saved) mutable {
        const auto self = alive.lock();
        if (!self)
            return;
        if (!saved) {
            done(unexpected(Error(SettingsNotSaved{})));
            return;
        }
        (*self)->post(day, payload, std::move(done));
    });
}

void UsageReporter::post(const QString& day, const UsagePayload& payload, std::function<void(SendResult)> done)
{
    const std::weak_ptr<UsageReporter*> alive = self_;
    UsageSender::send(
        client_, payload,
        [alive, day, done = std::move(done)](UsageSender::Result result) {
            const auto self = alive.lock();
            if (!self)
                return;
            // The sender's error has two alternatives and the reporter's has four, so the one it
            // holds is unpacked and wrapped again.
            if (!result) {
                const UsageSender::Error& error = result.error();
                if (const auto* failure = std::get_if<UsageSender::HTTPFailure>(&error))
                    done(unexpected(Error(*failure)));
                else
                    done(unexpected(Error(std::get<TransportError>(error))));
                return;
            }
            // Removed before done runs, since done may start the next day's send, whose save then
            // covers this removal too.
            UsageStore::remove((*self)->defaults_, day, (*self)->clock_);
            Log::write(QStringLiteral("usage report sent for %1.").arg(day));
            done({});
        },
        setup_.endpoint, setup_.limits);
}

void UsageReporter::cycle(std::function<void(CycleOutcome)> done)
{
    dropTooOld();
    auto state = std::make_shared<Cycle>();
    state->days = UsageStore::completedDays(defaults_, clock_);
    state->done = std::move(done);
    if (state->days.isEmpty()) {
        // Nothing was tried, so the last error stays as it was.
        state->done(CycleOutcome::done);
        return;
    }
    next(std::move(state));
}

void UsageReporter::next(std::shared_ptr<Cycle> state)
{
    if (state->index == state->days.size()) {
        // Also clears an older error when no day was refused.
        lastError_ = state->refusal;
        state->done(CycleOutcome::done);
        return;
    }
    // Advanced before sending, so the callback's call of next() takes the following day.
    const QString day = state->days[state->index++];
    const std::weak_ptr<UsageReporter*> alive = self_;
    send(day, [alive, day, state](SendResult result) {
        const auto self = alive.lock();
        if (!self)
            return;
        UsageReporter& reporter = **self;
        if (result) {
            reporter.next(state);
            return;
        }
        const Error& error = result.error();
        // The settings store has said so, in the log and in the menu; the
        // days wait for a store that can record what becomes of them.
        if (std::holds_alternative<SettingsNotSaved>(error)) {
            // Counts as today's attempt, although nothing went out; lastError_ stays as it was.
            state->done(CycleOutcome::done);
            return;
        }
        if (const auto* transport = std::get_if<TransportError>(&error);
            transport && transport->kind == TransportError::Kind::offline) {
            Log::write(QStringLiteral("offline, usage report waits for next time."));
            // Keeps the days and lastError_; the schedule records no attempt for this outcome, so
            // its next check tries again.
            state->done(CycleOutcome::offline);
            return;
        }
        if (const auto* failure = std::get_if<UsageSender::HTTPFailure>(&error); failure && isPermanent(failure->status)) {
            // Without the removal the same refused report would be sent again in later cycles
            // until the day is too old.
            UsageStore::remove(reporter.defaults_, day, reporter.clock_);
            logReportText(reporter.defaults_, QStringLiteral("Usage report for ") + day
                                                  + QStringLiteral(" refused and dropped: ") + failure->description());
            state->refusal = QCoreApplication::translate("UsageReporter", "Usage report for %1 refused and dropped: %2")
                                 .arg(day, failure->description());
            reporter.next(state);
            return;
        }
        // Other failures, such as a 503 or a missing version key, stop the cycle here. This day
        // and those after it stay stored, and this text takes the place of a refusal noted earlier
        // in the cycle.
        logReportText(reporter.defaults_, QStringLiteral("Usage report failed: ") + description(error));
        reporter.lastError_ = QCoreApplication::translate("UsageReporter", "Usage report failed: %1").arg(description(error));
        state->done(CycleOutcome::done);
    });
}

} // namespace vantora
