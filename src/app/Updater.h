#pragma once

#include "platform/HttpClient.h"
#include "platform/UpdateFeed.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QMessageBox;

namespace vantora {

class LinkOpener;

// Why a check ended without an update to offer.
struct UpdateError
{
    enum Code {
        noUpdateFound = 1001, // the feed names this version or an older one
        unreachable = 2001,   // no HTTP answer from the feed's server
        badAnswer = 2002,     // an answer other than 200
        badFeed = 2003,       // an answer that is not a usable feed
    };
    int code = 0;
    QString description;
};

// Checks the version feed at start, then once a day, and when the user asks.
// Remembers for the menu the version of an update the user has not looked at
// yet and the text of the last failed check.
class Updater : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        bool enabled = false;
        QUrl feed;
        QString currentVersion;
        QString pageHost;
        // A little after launch, so the first check does not slow the start.
        std::chrono::milliseconds firstCheckDelay{5000};
        std::chrono::milliseconds pollInterval{std::chrono::hours(1)};
        std::chrono::seconds checkInterval{std::chrono::hours(24)};
        // After a failed check, for example while the network comes up.
        std::chrono::seconds retryInterval{std::chrono::hours(1)};
        std::chrono::milliseconds requestTimeout{std::chrono::seconds(15)};
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    // The build's settings: VANTORA_UPDATE_CHECKS, the feed, this version,
    // the website host.
    static Settings buildSettings();

    // The download page of an update opens through links, which outlives the
    // updater.
    Updater(Settings settings, LinkOpener& links, QObject* parent = nullptr);
    ~Updater() override;

    // False in builds made without update checks: then nothing is ever
    // fetched and the menu shows no update section.
    bool isEnabled() const { return settings_.enabled; }
    const std::optional<QString>& available() const { return available_; }
    const std::optional<QString>& lastError() const { return lastError_; }

    // Starts the schedule, fetching through http from now on; returns at once.
    void start(HttpClient& http);
    // Ends the schedule and lets go of the client; a check under way is
    // abandoned. The owner of the client calls it before the client goes.
    void stop();
    // A check the user asked for: its outcome is shown in a dialog. Does
    // nothing before start().
    void check();

Q_SIGNALS:
    // After each check has updated available and lastError.
    void checkFinished();

private:
    void checkIfDue();
    void fetch();
    void finish(const HttpResult& result);
    Expected<UpdateFeed::Release, UpdateError> outcome(const HttpResult& result) const;
    void aborted(const UpdateError& error);
    void show(QMessageBox* box);
    void showUpdate(const UpdateFeed::Release& release);

    Settings settings_;
    LinkOpener& links_;
    HttpClient* http_ = nullptr;
    std::optional<QString> available_;
    std::optional<QString> lastError_;
    QTimer poll_;
    QTimer deadline_;
    // Numbers the exchanges, so a late answer to an abandoned one is known.
    quint64 exchange_ = 0;
    QDateTime nextCheck_;
    bool checking_ = false;
    bool userAsked_ = false;
    QPointer<QMessageBox> dialog_;
};

} // namespace vantora
