#pragma once

#include "platform/GlobalKeys.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <map>
#include <set>

namespace vantora::test {

// A global key service that grants or refuses grabs as the test says and lets
// the test deliver presses.
class FakeGlobalKeys final : public GlobalKeys
{
public:
    bool installHandler(Handler handler) override
    {
        ++installs;
        handler_ = std::move(handler);
        return true;
    }
    void removeHandler() override
    {
        ++removals;
        handler_ = nullptr;
    }
    // Answers in a later turn of the event loop, as a desktop would, unless
    // the test holds the answers back to give them itself.
    Ref grab(QKeyCombination combination, std::uint32_t id, Answered answered) override
    {
        const Ref ref = 100 + id;
        const Answer answer = decide(combination);
        if (answer.kind == Answer::Kind::granted)
            grabbed[ref] = combination;
        answered_[id] = answered;
        if (!holdAnswers)
            QTimer::singleShot(0, &context_, [answered, answer] { answered(answer); });
        return ref;
    }

    // Gives the answer to the grab asked for with id.
    void answer(std::uint32_t id, Answer answer) { answered_.at(id)(answer); }
    void release(Ref ref) override { released.insert(ref); }

    // Delivers a press of the combination registered under id.
    void press(std::uint32_t id)
    {
        if (handler_)
            handler_(id);
    }

    // X11's statuses: another client holds the combination; no key for it.
    static constexpr int badAccess = 10;
    static constexpr int badValue = 2;

    bool holdAnswers = false;
    int installs = 0;
    int removals = 0;
    // A status with which to refuse the next grab (taken when it is
    // badAccess); 0 grants it.
    int refuseNext = 0;
    // Combinations held by "another application" (refused with BadAccess).
    QList<QKeyCombination> refused;
    // Combinations the desktop cannot set up (refused with BadValue).
    QList<QKeyCombination> unavailable;
    std::map<Ref, QKeyCombination> grabbed;
    std::set<Ref> released;

private:
    Answer decide(QKeyCombination combination)
    {
        using Kind = Answer::Kind;
        if (refuseNext != 0) {
            const int status = std::exchange(refuseNext, 0);
            return {status == badAccess ? Kind::taken : Kind::failed, status};
        }
        if (refused.contains(combination))
            return {Kind::taken, badAccess};
        if (unavailable.contains(combination))
            return {Kind::failed, badValue};
        return {};
    }

    Handler handler_;
    std::map<std::uint32_t, Answered> answered_;
    QObject context_;
};

} // namespace vantora::test
