#include "platform/x11/X11Screens.h"

#include "platform/Edid.h"
#include "platform/GlobalSpace.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <xcb/randr.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace vantora {

namespace {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

class X11Screen final : public Screen
{
public:
    X11Screen(QScreen* screen, QString name, std::optional<std::uint32_t> id, DisplayNumbers numbers)
        : screen_(screen)
        , name_(std::move(name))
        , id_(id)
        , numbers_(numbers)
    {
    }

    QString name() const override { return name_; }
    std::optional<std::uint32_t> displayNumber() const override { return id_; }
    DisplayNumbers numbers() const override { return numbers_; }
    Rect frame() const override
    {
        return screen_ ? GlobalSpace::current().fromQt(screen_->geometry()) : Rect{};
    }
    Rect visibleFrame() const override
    {
        return screen_ ? GlobalSpace::current().fromQt(screen_->availableGeometry()) : Rect{};
    }
    QScreen* qtScreen() const override { return screen_; }

private:
    QPointer<QScreen> screen_;
    QString name_;
    std::optional<std::uint32_t> id_;
    DisplayNumbers numbers_;
};

struct MonitorOutput
{
    xcb_atom_t name = XCB_ATOM_NONE;
    xcb_randr_output_t output = XCB_NONE;
    std::optional<EdidInfo> edid;
};

xcb_atom_t edidAtom(xcb_connection_t* c)
{
    static constexpr char name[] = "EDID";
    auto r = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<EdidInfo> readEdid(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t atom)
{
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    // 32 longs are the 128-byte base block, which is all the program reads.
    auto r = reply(xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, atom, XCB_ATOM_ANY, 0, 32, 0, 0), nullptr));
    if (!r || r->format != 8)
        return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(xcb_randr_get_output_property_data(r.get()));
    return Edid::parse(QByteArray(data, xcb_randr_get_output_property_data_length(r.get())));
}

// Monitor name to its name atom, its first output and that output's EDID.
std::map<QString, MonitorOutput> monitorOutputs(const X11Connection& x11)
{
    std::map<QString, MonitorOutput> result;
    xcb_connection_t* c = x11.connection;
    auto monitors = reply(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x11.root, 1), nullptr));
    if (!monitors)
        return result;
    const xcb_atom_t edid = edidAtom(c);
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        auto atomName = reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->name), nullptr));
        if (!atomName)
            continue;
        const QString name = QString::fromUtf8(xcb_get_atom_name_name(atomName.get()),
                                               xcb_get_atom_name_name_length(atomName.get()));
        MonitorOutput entry;
        entry.name = it.data->name;
        if (xcb_randr_monitor_info_outputs_length(it.data) > 0) {
            entry.output = xcb_randr_monitor_info_outputs(it.data)[0];
            if (entry.output != XCB_NONE)
                entry.edid = readEdid(c, entry.output, edid);
        }
        result.emplace(name, entry);
    }
    return result;
}

QString displayName(const QScreen* screen, const std::optional<EdidInfo>& edid)
{
    if (edid && !edid->monitorName.isEmpty())
        return edid->monitorName;
    if (!screen->model().isEmpty())
        return screen->model();
    return screen->name();
}

} // namespace

X11Screens::X11Screens(std::optional<X11Connection> x11, QObject* parent)
    : ScreenList(parent)
    , x11_(x11)
{
    // One announcement per burst: a rearrangement arrives as several screen
    // events, spread over a few event-loop turns.
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(50);
    connect(&coalesce_, &QTimer::timeout, this, [this] {
        cache_.reset();
        Q_EMIT screensChanged();
    });

    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        scheduleChange();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &X11Screens::scheduleChange);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &X11Screens::scheduleChange);
}

void X11Screens::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &X11Screens::scheduleChange);
    connect(screen, &QScreen::availableGeometryChanged, this, &X11Screens::scheduleChange);
}

void X11Screens::scheduleChange()
{
    // Drop the cached list at once so nothing reads a removed screen's frame
    // before the coalesced signal arrives.
    cache_.reset();
    coalesce_.start();
}

const std::vector<ScreenPtr>& X11Screens::screens() const
{
    if (!cache_)
        cache_ = build();
    return *cache_;
}

std::vector<ScreenPtr> X11Screens::build() const
{
    QList<QScreen*> qtScreens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && qtScreens.removeOne(primary))
        qtScreens.prepend(primary);

    const std::map<QString, MonitorOutput> outputs = x11_ ? monitorOutputs(*x11_) : std::map<QString, MonitorOutput>{};

    std::vector<ScreenPtr> result;
    result.reserve(std::size_t(qtScreens.size()));
    for (QScreen* screen : qtScreens) {
        std::optional<std::uint32_t> id;
        std::optional<EdidInfo> edid;
        if (auto it = outputs.find(screen->name()); it != outputs.end()) {
            // A monitor made without an output (one half of a split
            // ultra-wide monitor, say) is still an area of its own: its name
            // atom tells it apart.
            id = it->second.output != XCB_NONE ? it->second.output : it->second.name;
            edid = it->second.edid;
        }
        const DisplayNumbers numbers = edid ? edid->numbers : DisplayNumbers{};
        result.push_back(std::make_shared<X11Screen>(screen, displayName(screen, edid), id, numbers));
    }
    return result;
}

} // namespace vantora
