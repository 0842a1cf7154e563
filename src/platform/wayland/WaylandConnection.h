#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QSocketNotifier;
struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;

namespace vantora {

// What a surface of ours hears of the seat while the pointer or the keyboard
// is on it, in surface-local coordinates.
class SeatListener
{
public:
    virtual ~SeatListener() = default;
    virtual void pointerEntered(double x, double y) = 0;
    virtual void pointerLeft() = 0;
    virtual void pointerMoved(double x, double y) = 0;
    // Linux input codes (BTN_LEFT = 0x110).
    virtual void buttonChanged(std::uint32_t button, bool pressed) = 0;
    // Linux key codes (KEY_ESC = 1).
    virtual void keyChanged(std::uint32_t key, bool pressed) = 0;
};

// The program's own connection to the compositor, beside the toolkit's: the
// toolkit gives its windows one shell for all, and badges and cards need the
// layer shell. Events are read when the socket has some, so the connection
// costs nothing while the compositor is silent.
class WaylandConnection final : public QObject
{
    Q_OBJECT

public:
    // The globals an output list hears of.
    struct OutputEvents
    {
        std::function<void(std::uint32_t name, wl_output* output)> added;
        std::function<void(std::uint32_t name)> removed;
    };

    // Connects to the compositor of WAYLAND_DISPLAY and learns its globals;
    // absent, with the reason in *error, when there is none.
    static std::unique_ptr<WaylandConnection> open(QString* error = nullptr);
    ~WaylandConnection() override;

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    // Absent on compositors without a layer shell (GNOME).
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    std::uint32_t layerShellVersion() const { return layerShellVersion_; }
    zxdg_output_manager_v1* outputManager() const { return outputManager_; }
    std::uint32_t outputVersion() const { return outputVersion_; }
    // Both or either may be absent: surfaces are drawn at whole scales then.
    wp_viewporter* viewporter() const { return viewporter_; }
    wp_fractional_scale_manager_v1* fractionalScale() const { return fractionalScale_; }
    // Whether the compositor draws windows' title bars itself when asked.
    bool decoratesWindows() const { return decoratesWindows_; }

    // Outputs known now are announced at once, later ones as they come.
    void watchOutputs(OutputEvents events);

    // Where the seat's pointer and keyboard events on a surface go; null
    // forgets the surface.
    void setSeatListener(wl_surface* surface, SeatListener* listener);

    // Whether the compositor gives pointer positions during a press relative
    // to where a surface was when the button went down (sway), rather than
    // to where it is.
    bool holdsPressOrigin() const { return holdsPressOrigin_; }
    void setHoldsPressOrigin(bool holds) { holdsPressOrigin_ = holds; }

    // Sends what is buffered; done before the loop sleeps anyway.
    void flush();
    // Waits until the compositor has answered everything sent so far.
    bool roundtrip();

Q_SIGNALS:
    // The compositor closed the connection or broke the protocol.
    void lost(const QString& reason);

private:
    WaylandConnection(wl_display* display);

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void bindSeatDevices(std::uint32_t capabilities);
    friend struct ConnectionCallbacks;
    void readEvents();
    void checkError();
    SeatListener* listenerOf(wl_surface* surface) const;


    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    std::uint32_t layerShellVersion_ = 0;
    zxdg_output_manager_v1* outputManager_ = nullptr;
    std::uint32_t outputVersion_ = 0;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
    bool decoratesWindows_ = false;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_surface* pointerFocus_ = nullptr;
    wl_surface* keyboardFocus_ = nullptr;
    // Outputs bound before anyone watched them, handed over with the watch.
    std::vector<std::pair<std::uint32_t, wl_output*>> unclaimedOutputs_;
    std::unordered_map<wl_surface*, SeatListener*> seatListeners_;
    OutputEvents outputEvents_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QObject flusher_;
    bool lost_ = false;
    bool holdsPressOrigin_ = false;
};

} // namespace vantora
