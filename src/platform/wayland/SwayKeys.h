#pragma once

#include "platform/GlobalKeys.h"

#include <QJsonDocument>
#include <QString>

#include <map>
#include <memory>

namespace vantora {

class SwayIpc;

// Global key combinations on sway, through its IPC: each grab is a binding
// added at run time whose command is a no-op carrying a tag of this program,
// and the compositor's binding events name the tag when it is pressed. A
// combination the user's configuration binds is left to it and reported as
// taken; sway would silently replace that binding otherwise.
class SwayKeys final : public GlobalKeys
{
public:
    // pid: tells this program's tags from another copy's.
    SwayKeys(const QString& socketPath, qint64 pid);
    ~SwayKeys() override;

    bool installHandler(Handler handler) override;
    void removeHandler() override;
    Ref grab(QKeyCombination combination, std::uint32_t id, Answered answered) override;
    void release(Ref ref) override;

private:
    struct Grab
    {
        enum class State {
            checking, // whether the configuration binds it
            binding,  // not the user's: ours to bind and unbind
            bound,
            refused,
        };
        std::uint32_t id = 0;
        QKeyCombination combination;
        QString keys;
        Answered answered;
        State state = State::checking;

        // Whether sway may hold a binding of ours for it.
        bool ours() const { return state == State::binding || state == State::bound; }
    };

    void checkConfig(Ref ref, const QJsonDocument& reply);
    void bind(Ref ref);
    void bindAnswered(Ref ref, const std::optional<QJsonDocument>& reply);
    void eventArrived(std::uint32_t type, const QJsonDocument& payload);
    void lost();
    QString tagOf(std::uint32_t id) const;
    // Tells the grab's owner, in a later turn of the loop.
    void answer(Ref ref, Answer::Kind kind);

    std::unique_ptr<SwayIpc> ipc_;
    qint64 pid_;
    Handler handler_;
    bool subscribed_ = false;
    std::map<Ref, Grab> grabs_;
    Ref nextRef_ = 1;
};

} // namespace vantora
