#pragma once

#include <QKeyCombination>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantora {

// A desktop service for system-wide key combinations: grabs a combination so
// its presses reach the program whichever application is in front.
class GlobalKeys
{
public:
    // The service's handle of one grab.
    using Ref = std::uint32_t;
    // What the service made of a grab.
    struct Answer
    {
        enum class Kind {
            granted,
            waiting, // for the user's approval; another answer follows
            taken,   // another program holds the combination
            failed,  // the service could not set it up for another reason
        };
        Kind kind = Kind::granted;
        // The service's status code of a refusal (on X11 the protocol error).
        int status = 0;
        // The key as the service knows it, for the log ("X keycode 24");
        // empty where it has no name of its own.
        QString key;
    };
    // Called with each answer to a grab, always in a later turn of the event
    // loop than the grab itself; again whenever the answer changes (the user
    // approves, the keyboard changes under a grab, a combination another
    // program held is let go).
    using Answered = std::function<void(Answer)>;
    // Called with the caller's id for each press of a grabbed combination
    // (once while it is held: auto-repeat makes no new presses), from inside
    // the window-system event dispatch.
    using Handler = std::function<void(std::uint32_t id)>;

    virtual ~GlobalKeys() = default;

    // Returns false when the handler could not be installed.
    virtual bool installHandler(Handler handler) = 0;
    virtual void removeHandler() = 0;

    // Asks for the combination, whose presses are then reported with id. The
    // ref names the grab for release whatever the answer.
    virtual Ref grab(QKeyCombination combination, std::uint32_t id, Answered answered) = 0;
    virtual void release(Ref ref) = 0;
};

} // namespace vantora
