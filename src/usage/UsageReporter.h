#pragma once

#include "base/AppVersion.h"
#include "platform/HttpClient.h"
#include "usage/DayClock.h"
#include "usage/UsageSender.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vantora {

class Defaults;
struct UsagePayload;

enum class CycleOutcome {
    done,    // today's attempt is over, whatever happened to each day
    offline, // stopped for want of a network; the next check tries again
};

// One report attempt, the cycle: drops days that are too old, then reports
// every completed day, oldest first, and sorts each outcome into sent,
// refused for good, failed for now or offline. Runs on the main thread and
// continues there after each network answer.
class UsageReporter
{
public:
    // The settings file cannot be written, so a report's outcome could not
    // be recorded: nothing is sent.
    struct SettingsNotSaved
    {
        QString description() const { return QStringLiteral("the settings cannot be saved"); }
    };
    using Error = std::variant<TransportError, UsageSender::HTTPFailure, AppVersion::Missing, SettingsNotSaved>;
    using SendResult = Expected<void, Error>;

    // Where the reports go; tests point them at a loopback server.
    struct Setup
    {
        QUrl endpoint;
        UsageSender::Limits limits;
        QVariantMap info;
    };
    static Setup standardSetup();

    // The days come from defaults and go out through client; both and the
    // clock outlive the reporter.
    UsageReporter(HttpClient& client, Defaults& defaults, const DayClock& clock = DayClock::system());
    UsageReporter(HttpClient& client, Defaults& defaults, const DayClock& clock, Setup setup);
    ~UsageReporter();

    UsageReporter(const UsageReporter&) = delete;
    UsageReporter& operator=(const UsageReporter&) = delete;

    // Starts a cycle and returns at once, or calls done at once when there
    // is nothing to report. done runs once on the main thread, unless the
    // reporter is destroyed first.
    void cycle(std::function<void(CycleOutcome)> done);

    // Reports one stored day and removes it once the server took it. A day
    // that is no longer stored (consent withdrawn meanwhile) is no error.
    // Nothing goes out before the settings are saved: what the store holds
    // (the install id, the days sent before) is in the file first, and the
    // outcome of this report can be recorded.
    void send(const QString& day, std::function<void(SendResult)> done);

    // Removes the stored days older than the age limit, and keys that are no
    // day at all, each with its log line.
    void dropTooOld();

    // 400 to 499 except 408 and 429: the server will never take that report.
    static bool isPermanent(qint64 status);

    // The text the usage menu shows: the last cycle's failure or refusal.
    // In memory only; every run starts without one.
    const std::optional<QString>& lastError() const { return lastError_; }

    static QString description(const Error& error);

private:
    struct Cycle;
    void next(std::shared_ptr<Cycle> cycle);
    void post(const QString& day, const UsagePayload& payload, std::function<void(SendResult)> done);

    HttpClient& client_;
    Defaults& defaults_;
    const DayClock& clock_;
    Setup setup_;
    std::optional<QString> lastError_;
    // Callbacks that outlive the reporter find this expired and do nothing.
    std::shared_ptr<UsageReporter*> self_;
};

} // namespace vantora
