#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

class QDBusServiceWatcher;

namespace vantora {

// One script of the program's own run inside KWin, which gives Wayland
// clients no other way to what only the compositor knows: written to a
// folder private to the user, loaded under a name of its own and started.
// stop() unloads it without waiting; so does a KWin going away, and a KWin
// that comes back gets it again. Destroyed, it waits for KWin to unload it,
// so that nothing of the program outlives it there.
class KWinScript final : public QObject
{
    Q_OBJECT

public:
    // The name must be unique among the scripts KWin runs (a number is added
    // for each load); the source is the script's whole text.
    KWinScript(QDBusConnection bus, QString name, QString source, QObject* parent = nullptr);
    ~KWinScript() override;

    // False, with the reason in whyNot(), where KWin cannot run it: no
    // session bus, no KWin on it, or the script refused.
    bool available() const { return whyNot_.isEmpty(); }
    const QString& whyNot() const { return whyNot_; }
    // The name of the last load: each load takes a name of its own, since
    // KWin may not have let go of the one before by then.
    const QString& name() const { return loadedName_; }
    // KWin's unique name on the bus, the only sender the script's calls can
    // come from; empty while KWin is away.
    const QString& kwinOwner() const { return kwinOwner_; }

    void start();
    void stop();

Q_SIGNALS:
    // Once, when it turns out KWin cannot run the script.
    void failed(const QString& why);

private:
    void load();
    void askToLoad(const QString& name);
    void loaded(const QString& name, int id);
    void unload(bool waitForKWin);
    void unloadName(const QString& name, bool waitForKWin);
    QString write(const QString& name) const;
    void fail(const QString& why);

    QDBusConnection bus_;
    QString name_;
    QString loadedName_;
    QString source_;
    QString path_;
    QString kwinOwner_;
    QString whyNot_;
    std::unique_ptr<QDBusServiceWatcher> kwinWatcher_;
    bool started_ = false;
    bool loaded_ = false;
    int loadAttempts_ = 0;
    int loads_ = 0;
};

} // namespace vantora
