#pragma once

#include <QElapsedTimer>
#include <QBasicTimer>
#include <QObject>

#include <functional>
#include <vector>

namespace vantora {

// The one clock every badge animates on. It ticks only while some client
// has a change under way, at most as often as the displays refresh; each
// tick first lets every client work out its next picture, then has every
// client that found a visible change put it on screen, so the frames of
// all badges are prepared in one pass and reach the display together.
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

    protected:
        ~Client() = default;
    };

    // The time in ms; by default the time since the clock was made. Tests
    // hand in a time of their own and tick by hand.
    using TimeSource = std::function<double()>;
    explicit FrameClock(QObject* parent = nullptr);
    explicit FrameClock(TimeSource time, QObject* parent = nullptr);

    double now() const { return time_(); }

    // Paces the ticks to a display refreshing this often a second; 60 when
    // not known.
    void setRefreshRate(double hertz);
    int interval() const { return interval_; }

    // The client has something to show; it is advanced at the next tick and
    // at every one after while it says so.
    void wake(Client& client);
    // The client goes away; called before it is destroyed.
    void forget(Client& client);
    bool isTicking() const { return timer_.isActive(); }

    // One frame for every client that is awake, now.
    void tick();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void startTicking();

    TimeSource time_;
    QElapsedTimer elapsed_;
    // A basic timer rather than a QTimer: the tick is the whole of what
    // wakes the program 60 times a second, so even a signal less counts.
    QBasicTimer timer_;
    int interval_ = 17;
    std::vector<Client*> awake_;
    // Clients the tick is working through; wake() adds to the next one.
    std::vector<Client*> ticking_;
    // Whether each of them goes on, kept to spare an allocation a tick.
    std::vector<char> goesOn_;
};

} // namespace vantora
