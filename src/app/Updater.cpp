#include "app/Updater.h"

#include "app/LinkOpener.h"
#include "base/BuildSettings.h"
#include "base/Log.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>

namespace vantora {

Updater::Settings Updater::buildSettings()
{
    Settings settings;
    settings.enabled = BuildSettings::updateChecks;
    settings.feed = BuildSettings::updateFeed();
    settings.currentVersion = QString::fromUtf8(BuildSettings::version);
    settings.pageHost = QString::fromUtf8(BuildSettings::websiteHost);
    return settings;
}

Updater::Updater(Settings settings, LinkOpener& links, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , links_(links)
{
    poll_.setInterval(settings_.pollInterval);
    connect(&poll_, &QTimer::timeout, this, &Updater::checkIfDue);
    // The client's time-out only counts silence; a server that trickles
    // bytes would keep a check open for hours without this.
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        ++exchange_;
        finish(unexpected(TransportError{TransportError::Kind::timedOut, tr("The request timed out.")}));
    });
}

Updater::~Updater()
{
    // Its buttons act on this updater.
    if (dialog_)
        dialog_->close();
}

void Updater::start(HttpClient& http)
{
    if (http_ != &http) {
        // Started again by a new owner of the client: a check sent through
        // the old client will not be answered here.
        http_ = &http;
        ++exchange_;
        deadline_.stop();
        checking_ = false;
        userAsked_ = false;
    }
    if (!isEnabled() || poll_.isActive())
        return;
    nextCheck_ = settings_.now();
    QTimer::singleShot(settings_.firstCheckDelay, this, &Updater::checkIfDue);
    // Polled against the wall clock: a timer of a whole day would not count
    // the hours the computer sleeps.
    poll_.start();
}

void Updater::check()
{
    if (!isEnabled() || !http_)
        return;
    userAsked_ = true;
    // A check under way shows its outcome instead of a second one.
    if (!checking_)
        fetch();
}

void Updater::stop()
{
    // The client may go before the updater does.
    http_ = nullptr;
    ++exchange_;
    poll_.stop();
    deadline_.stop();
    checking_ = false;
    userAsked_ = false;
}

void Updater::checkIfDue()
{
    if (http_ && !checking_ && settings_.now() >= nextCheck_)
        fetch();
}

void Updater::fetch()
{
    checking_ = true;
    HttpRequest request;
    request.url = settings_.feed;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = settings_.requestTimeout;
    // One byte more than a feed may have tells a feed that is too large from
    // one that just fits.
    request.maxBodyBytes = UpdateFeed::maxBytes + 1;
    const QPointer<Updater> self(this);
    const quint64 exchange = ++exchange_;
    deadline_.start(settings_.requestTimeout);
    http_->send(request, [self, exchange](HttpResult result) {
        // An answer to a check already given up on is dropped.
        if (self && self->exchange_ == exchange)
            self->finish(result);
    });
}

Expected<UpdateFeed::Release, UpdateError> Updater::outcome(const HttpResult& result) const
{
    if (!result)
        return unexpected(UpdateError{UpdateError::unreachable,
                                      tr("Could not reach the update server: %1").arg(result.error().description)});
    if (result->status != 200)
        return unexpected(UpdateError{UpdateError::badAnswer,
                                      tr("The update server answered with status %1.").arg(result->status)});
    const auto release = UpdateFeed::parse(result->body, settings_.pageHost);
    if (!release)
        return unexpected(UpdateError{UpdateError::badFeed, release.error().description()});
    if (UpdateFeed::compareVersions(release->version, settings_.currentVersion) <= 0)
        return unexpected(UpdateError{UpdateError::noUpdateFound,
                                      tr("Version %1 is the newest version.").arg(settings_.currentVersion)});
    return *release;
}

void Updater::finish(const HttpResult& result)
{
    deadline_.stop();
    checking_ = false;
    const bool userAsked = std::exchange(userAsked_, false);
    const QDateTime now = settings_.now();
    const auto found = outcome(result);

    if (found) {
        nextCheck_ = now.addSecs(settings_.checkInterval.count());
        // A failure reported before stays until a check finds nothing newer.
        if (userAsked) {
            // Shown to the user right now, so there is nothing left to point out.
            available_.reset();
            showUpdate(*found);
        } else {
            available_ = found->version;
        }
    } else {
        const UpdateError& error = found.error();
        aborted(error);
        const bool failed = error.code != UpdateError::noUpdateFound;
        nextCheck_ = now.addSecs((failed ? settings_.retryInterval : settings_.checkInterval).count());
        if (userAsked) {
            auto* box = failed ? new QMessageBox(QMessageBox::Warning, QStringLiteral("Vantora"),
                                                 tr("Update check failed"), QMessageBox::Ok)
                               : new QMessageBox(QMessageBox::Information, QStringLiteral("Vantora"),
                                                 tr("Vantora is up to date."), QMessageBox::Ok);
            box->setInformativeText(error.description);
            show(box);
        }
    }
    Q_EMIT checkFinished();
}

void Updater::aborted(const UpdateError& error)
{
    if (error.code == UpdateError::noUpdateFound) {
        lastError_.reset();
        return;
    }
    lastError_ = error.description;
    Log::write(QStringLiteral("update check failed: ") + error.description);
}

void Updater::showUpdate(const UpdateFeed::Release& release)
{
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Vantora"),
                                tr("Vantora %1 is available.").arg(release.version), QMessageBox::NoButton);
    box->setInformativeText(tr("You have version %1.").arg(settings_.currentVersion));
    if (release.page.isEmpty()) {
        box->addButton(QMessageBox::Ok);
    } else {
        QPushButton* open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(tr("Later"), QMessageBox::RejectRole);
        connect(open, &QPushButton::clicked, this, [this, name = open->text(), page = release.page] {
            QAction link(name); // named in an alert if the page cannot be opened
            link.setData(page.toString());
            links_.open(link);
        });
    }
    show(box);
}

void Updater::show(QMessageBox* box)
{
    if (dialog_)
        dialog_->close();
    dialog_ = box;
    // Not modal: the outcome arrives while the user may be doing anything else.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace vantora
