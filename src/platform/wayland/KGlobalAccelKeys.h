#pragma once

#include "platform/GlobalKeys.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <map>
#include <vector>

namespace vantora {

// Global key combinations in a Plasma session, through KGlobalAccel on the
// session bus (in Plasma 5.27 it runs inside KWin). Each combination is an
// action of the component "vantora", the combination its default: a binding
// the user chose for the action in the system settings wins over it, and
// stays with the action after the program ends.
class KGlobalAccelKeys final : public QObject, public GlobalKeys
{
    Q_OBJECT

public:
    // The name an action is kept and shown under in the system settings.
    struct Action
    {
        QKeyCombination combination;
        QString unique;
        QString friendly;
    };

    // Combinations missing from actions get their key names as names.
    KGlobalAccelKeys(QDBusConnection bus, std::vector<Action> actions, QObject* parent = nullptr);
    ~KGlobalAccelKeys() override;

    bool installHandler(Handler handler) override;
    void removeHandler() override;
    Ref grab(QKeyCombination combination, std::uint32_t id, Answered answered) override;
    void release(Ref ref) override;

    static QString componentUnique();

private Q_SLOTS:
    void pressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    struct Grab
    {
        std::uint32_t id = 0;
        QString action;
        Answered answered;
    };

    Action actionFor(QKeyCombination combination) const;
    QStringList actionId(const Action& action) const;
    void setDefault(Ref ref, const Action& action, int keys);
    void answer(Ref ref, Answer answer);
    void listen(bool on);

    QDBusConnection bus_;
    std::vector<Action> actions_;
    Handler handler_;
    std::map<Ref, Grab> grabs_;
    Ref nextRef_ = 1;
    bool listening_ = false;
};

} // namespace vantora
