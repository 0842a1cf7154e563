#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vantora {

// The one clock every badge animates on. It ticks only while some client
// has a change under way, at most as often as the displays refresh; each
// tick first lets every client work out its next picture, then has every
// client that found a visible change put it on screen, then lets them send
// it, so the frames of all badges are prepared in one pass and reach the
// display together.
//
// It ticks on the main thread, or, where every client can put its frames on
// screen from any thread, on a thread of its own: a wake-up of the main
// event loop costs about as much again as a frame. Clients then hold lock()
// whenever they change what a tick reads.
class FrameClock : public QObject
{
    Q_OBJECT

public:
    class Client
    {
    public:
        // Moves to the time given, in ms on the clock. Returns whether a
        // change is still under way, so the clock should come again.
        virtual bool advance(double now) = 0;
        // Puts what advance() found on screen, if anything.
        virtual void presentFrame() = 0;
        // Sends what presentFrame() put, once every client has put its own.
        virtual void framesDone() {}

    protected:
        ~Client() = default;
    };

    enum class Pacing { mainThread, ownThread };

    // The time in ms; by default the time since the clock was made. Tests
    // hand in a time of their own and tick by hand: such a clock never ticks
    // by itself.
    using TimeSource = std::function<double()>;
    explicit FrameClock(QObject* parent = nullptr);
    explicit FrameClock(TimeSource time, QObject* parent = nullptr);
    ~FrameClock() override;

    double now() const { return time_(); }

    // Paces the ticks to a display refreshing this often a second; 60 when
    // not known.
    void setRefreshRate(double hertz);
    int interval() const { return interval_; }

    // Where the ticks run from now on; set from the main thread.
    void setPacing(Pacing pacing);

    // Held by a tick throughout, and by clients while they change what a
    // tick reads. The thread holding it may take it again.
    std::recursive_mutex& lock() { return mutex_; }

    // The client has something to show; it is advanced at the next tick and
    // at every one after while it says so.
    void wake(Client& client);
    // The client goes away; called before it is destroyed. Waits for a tick
    // under way.
    void forget(Client& client);
    // Whether some client has a change under way.
    bool isTicking() const;

    // One frame for every client that is awake, now.
    void tick();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    using Steady = std::chrono::steady_clock;

    // With the lock held.
    void tickLocked();
    void startTicking();
    void stopThread();
    void runThread();

    TimeSource time_;
    bool manual_ = false;
    QElapsedTimer elapsed_;
    int interval_ = 17;
    Pacing pacing_ = Pacing::mainThread;
    mutable std::recursive_mutex mutex_;
    std::vector<Client*> awake_;
    // Clients the tick is working through; wake() adds to the next one.
    std::vector<Client*> ticking_;
    // Whether each of them goes on, kept to spare an allocation a tick.
    std::vector<char> goesOn_;

    // Ticks on the main thread.
    QBasicTimer timer_;
    // Ticks on a thread of the clock's own.
    std::thread thread_;
    std::condition_variable_any wakeThread_;
    bool stopping_ = false;
    std::optional<Steady::time_point> nextTick_;
};

} // namespace vantora
