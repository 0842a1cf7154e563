/*
 * Builds the list of screens by joining each QScreen with the RandR monitor of the same name, and
 * keeps the result as a cached Layout that screens() and desk() read from. Changes to screens, the
 * primary screen or the work area run through scheduleChange(), which drops the cache at once and
 * restarts a timer that ends in screensChanged(). Without an X connection, Qt's own geometry
 * stands in for the monitors. References from screens() and desk() hold only until the cache is
 * next dropped.
 */
#include "platform/x11/X11Screens.h"

#include "platform/Edid.h"
#include "platform/MirroredScreen.h"
#include "platform/QtFloatingSurface.h"
#include "platform/WorkArea.h"
#include "platform/x11/X11CompositorWatch.h"
#include "platform/x11/X11FloatingSurface.h"
#include "platform/x11/X11Reply.h"
#include "platform/x11/X11WorkArea.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <xcb/randr.h>

#include <map>

namespace vantora {

namespace {

// One screen as it was when the layout was built. Identity and frames are fixed copies: a change
// yields new objects rather than updating these.
class X11Screen final : public Screen
{
public:
    struct Identity
    {
        QString name;
        std::optional<std::uint32_t> id;
        DisplayNumbers numbers;
    };

    X11Screen(QScreen* screen, Identity identity, Rect frame, Rect visibleFrame, std::shared_ptr<const DeskSpace> desk,
              std::optional<X11Connection> x11)
        : screen_(screen)
        , identity_(std::move(identity))
        , frame_(frame)
        , visibleFrame_(visibleFrame)
        , desk_(std::move(desk))
        , x11_(x11)
    {
    }

    QString name() const override { return identity_.name; }
    std::optional<std::uint32_t> displayNumber() const override { return identity_.id; }
    DisplayNumbers numbers() const override { return identity_.numbers; }
    Rect frame() const override { return frame_; }
    Rect visibleFrame() const override { return visibleFrame_; }
    QScreen* qtScreen() const override { return screen_; }
    QRectF toToolkit(const Rect& global) const override { return desk_->toToolkit(global); }
    Point fromToolkit(QPointF position) const override { return desk_->fromToolkit(position); }

    std::unique_ptr<FloatingSurface> floatingSurface(QWidget& content, bool clickThrough) const override
    {
        // Override-redirect keeps the window out of the window manager's
        // hands: no decoration, no taskbar entry, no focus, on every desktop,
        // above managed windows.
        std::unique_ptr<FloatingSurface> surface;
        if (x11_)
            surface = std::make_unique<X11FloatingSurface>(content, *this, clickThrough, *x11_);
        else
            surface =
                std::make_unique<QtFloatingSurface>(content, *this, clickThrough, Qt::X11BypassWindowManagerHint);
        // Set for both kinds of surface, so that showing one does not take the keyboard focus from
        // the window in use.
        content.setAttribute(Qt::WA_X11DoNotAcceptFocus);
        return surface;
    }

private:
    // Turns null when Qt deletes the screen, since a holder may keep this object longer than that.
    QPointer<QScreen> screen_;
    Identity identity_;
    Rect frame_;
    Rect visibleFrame_;
    // Shared, so positions can still be converted after the layout that made this desk has been
    // dropped.
    std::shared_ptr<const DeskSpace> desk_;
    std::optional<X11Connection> x11_;
};

// A RandR monitor: where it lies in device pixels, the atom of its name, its
// first output and that output's EDID.
struct Monitor
{
    QRect device;
    xcb_atom_t name = XCB_ATOM_NONE;
    xcb_randr_output_t output = XCB_NONE;
    std::optional<EdidInfo> edid;
};

xcb_atom_t edidAtom(xcb_connection_t* c)
{
    static constexpr char name[] = "EDID";
    // The 1 means look up only: if no client has made the atom, None comes back and readEdid()
    // stops early. sizeof counts the terminator, so the length is 5 - 1 = 4.
    auto r = x11Reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<EdidInfo> readEdid(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t atom)
{
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    // 32 longs are the 128-byte base block, which is all the program reads.
    auto r = x11Reply(xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, atom, XCB_ATOM_ANY, 0, 32, 0, 0), nullptr));
    // EDID is a string of bytes, so the format must be 8; a property the output lacks comes back
    // with format 0 and ends here too.
    if (!r || r->format != 8)
        return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(xcb_randr_get_output_property_data(r.get()));
    // The length is that of the data received, which can be less than the 128 bytes asked for.
    return Edid::parse(QByteArray(data, xcb_randr_get_output_property_data_length(r.get())));
}

// The RandR monitors by name.
std::map<QString, Monitor> monitors(const X11Connection& x11)
{
    std::map<QString, Monitor> result;
    xcb_connection_t* c = x11.connection;
    // The 1 asks for active monitors only. Without a reply the map is empty, and build() falls
    // back on Qt's geometry for each screen.
    auto reply = x11Reply(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x11.root, 1), nullptr));
    if (!reply)
        return result;
    const xcb_atom_t edid = edidAtom(c);
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        // The name arrives as an atom, and build() matches by text, so each monitor costs a
        // further round trip. One whose name cannot be read is left out.
        auto atomName = x11Reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->name), nullptr));
        if (!atomName)
            continue;
        const QString name = QString::fromUtf8(xcb_get_atom_name_name(atomName.get()),
                                               xcb_get_atom_name_name_length(atomName.get()));
        Monitor entry;
        entry.device = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        entry.name = it.data->name;
        if (xcb_randr_monitor_info_outputs_length(it.data) > 0) {
            entry.output = xcb_randr_monitor_info_outputs(it.data)[0];
            if (entry.output != XCB_NONE)
                entry.edid = readEdid(c, entry.output, edid);
        }
        // emplace() does not overwrite, so of two monitors with the same name the first stays.
        result.emplace(name, entry);
    }
    return result;
}

QString displayName(const QScreen* screen, const std::optional<EdidInfo>& edid)
{
    // The EDID's name comes first, then the model Qt reports, then Qt's screen name, which is also
    // the key used to find the RandR monitor.
    if (edid && !edid->monitorName.isEmpty())
        return edid->monitorName;
    if (!screen->model().isEmpty())
        return screen->model();
    return screen->name();
}

X11Screen::Identity identityOf(const QScreen* screen, const Monitor* monitor)
{
    X11Screen::Identity identity;
    // A null monitor means RandR listed none by this screen's name: the id stays absent, the
    // numbers keep their defaults and the name comes from Qt.
    if (monitor) {
        // A monitor made without an output (one half of a split ultra-wide
        // monitor, say) is still an area of its own: its name atom tells it
        // apart.
        identity.id = monitor->output != XCB_NONE ? monitor->output : monitor->name;
        if (monitor->edid)
            identity.numbers = monitor->edid->numbers;
    }
    identity.name = displayName(screen, monitor ? monitor->edid : std::nullopt);
    return identity;
}

} // namespace

X11Screens::X11Screens(std::optional<X11Connection> x11, QObject* parent)
    : ScreenList(parent)
    , x11_(x11)
    , workArea_(std::make_unique<X11WorkArea>())
    , compositor_(std::make_unique<X11CompositorWatch>())
{
    connect(compositor_.get(), &X11CompositorWatch::changed, this, &ScreenList::blendingChanged);

    // One announcement per burst: a rearrangement arrives as several screen
    // events, spread over a few event-loop turns.
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(50);
    connect(&coalesce_, &QTimer::timeout, this, [this] {
        // A reader may have rebuilt the list since the change, from a half-finished rearrangement,
        // so it is dropped once more before listeners are told.
        cache_.reset();
        Q_EMIT screensChanged();
    });

    // Screens that exist already are not announced by screenAdded, so they are watched here.
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        scheduleChange();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &X11Screens::scheduleChange);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &X11Screens::scheduleChange);
    connect(workArea_.get(), &X11WorkArea::changed, this, &X11Screens::scheduleChange);
}

X11Screens::~X11Screens() = default;

void X11Screens::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &X11Screens::scheduleChange);
    connect(screen, &QScreen::availableGeometryChanged, this, &X11Screens::scheduleChange);
    // A new scale changes every size in points.
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &X11Screens::scheduleChange);
}

void X11Screens::scheduleChange()
{
    // Drop the cached list at once so nothing reads a removed screen's frame
    // before the coalesced signal arrives.
    cache_.reset();
    // Starting a running timer begins its 50 ms again: changes at 0, 20 and 60 ms lead to one
    // signal at about 110 ms.
    coalesce_.start();
}

bool X11Screens::blends() const
{
    return compositor_->running();
}

const std::vector<ScreenPtr>& X11Screens::screens() const
{
    return layout().screens;
}

const DeskSpace& X11Screens::desk() const
{
    return *layout().desk;
}

const X11Screens::Layout& X11Screens::layout() const
{
    // Built on first use, so the round trips in build() are paid once after a change and not on
    // each call.
    if (!cache_)
        cache_ = build();
    return *cache_;
}

QSize X11Screens::rootSize() const
{
    if (!x11_)
        return {};
    xcb_connection_t* c = x11_->connection;
    auto geometry = x11Reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, x11_->root), nullptr));
    // A default QSize is invalid (-1 by -1), which marks the root's size as unknown.
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

X11Screens::Layout X11Screens::build() const
{
    QList<QScreen*> qtScreens = QGuiApplication::screens();
    // The primary screen moves to the front and the others keep their order; taking it out first
    // keeps it from being listed twice.
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && qtScreens.removeOne(primary))
        qtScreens.prepend(primary);

    // found holds pointers into this map, so the map has to live until the second loop is done.
    const std::map<QString, Monitor> byName = x11_ ? monitors(*x11_) : std::map<QString, Monitor>{};
    std::vector<const Monitor*> found;
    std::vector<DeviceScreen> device;
    for (QScreen* screen : qtScreens) {
        const auto it = byName.find(screen->name());
        const Monitor* monitor = it != byName.end() ? &it->second : nullptr;
        const double scale = screen->devicePixelRatio();
        const QRect toolkit = screen->geometry();
        // Qt keeps the origin in device pixels; its size is in points.
        const QRect fallback(toolkit.topLeft(), (QSizeF(toolkit.size()) * scale).toSize());
        // qtScreens, found and device share one index, so each pass must add to both lists, with a
        // null monitor where there is none. As for the fallback, 1280 by 720 points at scale 1.5
        // become 1920 by 1080 pixels.
        found.push_back(monitor);
        device.push_back({monitor ? monitor->device : fallback, scale, toolkit});
    }

    Layout layout;
    // The desk takes all the screens together, which is why the frames are read in a second loop.
    layout.desk = std::make_shared<const DeskSpace>(device);
    const QSize root = rootSize();
    for (std::size_t i = 0; i < device.size(); ++i) {
        // The free area is worked out in device pixels, like the monitor and the root, and only
        // then converted to the desk's coordinates.
        const QRect free = WorkArea::freeArea(device[i].device, workArea_->reserved(), root);
        layout.screens.push_back(std::make_shared<X11Screen>(qtScreens[qsizetype(i)], identityOf(qtScreens[qsizetype(i)], found[i]),
                                                             layout.desk->frame(i), layout.desk->fromDevice(i, free),
                                                             layout.desk, x11_));
    }
    // Merging comes last because the loop above pairs screens with the desk by index.
    layout.screens = MirroredScreen::merge(layout.screens);
    return layout;
}

} // namespace vantora
