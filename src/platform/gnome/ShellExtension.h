#pragma once

#include "platform/gnome/ShellMonitor.h"

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class QDBusMessage;
class QDBusServiceWatcher;

namespace vantora {

// Vantora's GNOME Shell extension, as a peer on the session bus: whether it
// runs, what it says (monitors, hot keys, badges dropped, menu choices) and
// what it is told. Calls never block; a failed one is logged once per kind.
class ShellExtension : public QObject
{
    Q_OBJECT

public:
    static constexpr char uuid[] = "vantora@halcott.app";
    static constexpr char service[] = "app.halcott.Vantora.Shell";

    explicit ShellExtension(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~ShellExtension() override;

    // Whether it runs and its monitors are known.
    bool present() const { return present_; }
    const std::vector<ShellMonitor>& monitors() const { return monitors_; }

    void setBadges(const QVariantMap& settings, const QList<QVariantMap>& badges);
    void showCards(const QList<QVariantMap>& cards, const QVariantMap& options);
    void hideCards();
    void setMenu(const QByteArray& layout);
    void openMenu();
    void setHotKeys(const QStringList& names);

Q_SIGNALS:
    // It came (with its monitors known) or went: switched on or off,
    // updated, or the shell restarted.
    void presenceChanged();
    void monitorsChanged();
    void hotKeyPressed(const QString& name);
    void hotKeyState(const QString& name, const QString& state, const QString& detail);
    void badgeMoved(const QString& connector, double x, double y);
    void menuOpening();
    void menuActivated(const QString& id);

private Q_SLOTS:
    void onMonitorsChanged(const QDBusMessage& message);
    void onHotKeyPressed(const QString& name);
    void onHotKeyState(const QString& name, const QString& state, const QString& detail);
    void onBadgeMoved(const QString& connector, double x, double y);
    void onMenuOpening();
    void onMenuActivated(const QString& id);

private:
    void appeared();
    void appearedAtStart();
    void vanished();
    void askMonitors();
    bool takeMonitors(const QDBusMessage& message);
    void call(const QString& method, const QVariantList& arguments);
    void connectSignal(const char* name, const char* slot);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool present_ = false;
    // Bumped whenever the extension comes or goes, so a late answer to an
    // earlier one is not taken.
    unsigned generation_ = 0;
    std::vector<ShellMonitor> monitors_;
    QSet<QString> failures_;
};

} // namespace vantora
