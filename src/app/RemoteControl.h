#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace vantora {

class AppDelegate;

// The running copy's interface on the session bus, for desktop shortcuts
// bound to `vantora --identify`, scripts and the command line. Each method
// does what the matching menu command does, without counting a usage action;
// none takes an argument.
class RemoteControl : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.halcott.Vantora")
    Q_PROPERTY(bool BadgesShown READ badgesShown)

public:
    static constexpr char serviceName[] = "app.halcott.Vantora";
    static constexpr char objectPath[] = "/app/halcott/Vantora";
    static constexpr char interfaceName[] = "app.halcott.Vantora";

    enum class Claim { owned, taken, noBus };

    // Takes the bus name that marks the one running copy.
    static Claim claim(QDBusConnection bus);
    // Whether a copy holds that name now.
    static bool isClaimed(QDBusConnection bus);

    // Asks the running copy to run a method; false with a log line when it
    // cannot be reached.
    static bool call(QDBusConnection bus, const QString& method);

    explicit RemoteControl(AppDelegate& delegate, QObject* parent = nullptr);

    // Puts the interface on the bus; false when the bus refuses.
    bool exportOn(QDBusConnection bus);

    bool badgesShown() const;

public Q_SLOTS:
    void Identify();
    void ShowBadges();
    void HideBadges();
    void ToggleBadges();
    void ShowMenu();
    void Quit();

private:
    void announce(bool shown);

    AppDelegate& delegate_;
    QDBusConnection bus_;
};

} // namespace vantora
