/*
 * Keeps the list of screens from three sources: the outputs the connection announces, a probe on
 * each that measures how much room panels leave, and an optional desktop source that says where
 * that room lies. A change drops the cached layout and starts a short timer, which emits
 * screensChanged() when it runs out. The next call of screens() or desk() builds the layout anew.
 * Screens already handed out keep the frames they were built with, and share ownership of their
 * output and desk.
 */
#include "platform/wayland/WaylandScreens.h"

#include "base/Log.h"
#include "platform/ConnectorEdid.h"
#include "platform/wayland/FreeAreaProbe.h"
#include "platform/wayland/FreeAreaSource.h"
#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandOutput.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace vantora {

namespace {

// How often, and how far apart, the compositor is asked again for free
// areas that do not fit what the probes say: for a second at most.
constexpr int maxFreeAreaAttempts = 10;
constexpr int freeAreaRetry = 100;

// One screen as it was when the layout was built: the frames are fixed, while name() still reads
// the output's present state. It holds the connection by reference, so the connection must outlive
// it.
class WaylandScreen final : public Screen
{
public:
    WaylandScreen(WaylandConnection& connection, std::shared_ptr<const WaylandOutput> output,
                  std::optional<EdidInfo> edid, Rect frame, Rect visibleFrame, std::shared_ptr<const DeskSpace> desk)
        : connection_(connection)
        , output_(std::move(output))
        , edid_(std::move(edid))
        , frame_(frame)
        , visibleFrame_(visibleFrame)
        , desk_(std::move(desk))
    {
        // The toolkit's screen is found by its connector name. The pointer stays null when none
        // matches, and turns null when the toolkit deletes the screen.
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == output_->state().name)
                qtScreen_ = screen;
        }
    }

    QString name() const override
    {
        // The monitor's own name from its EDID comes first, then the model the compositor gave,
        // then the connector.
        if (edid_ && !edid_->monitorName.isEmpty())
            return edid_->monitorName;
        const auto& state = output_->state();
        return !state.model.isEmpty() ? state.model : state.name;
    }
    // The compositor's number for the output, which stays while it is there.
    std::optional<std::uint32_t> displayNumber() const override { return output_->globalName(); }
    DisplayNumbers numbers() const override { return edid_ ? edid_->numbers : DisplayNumbers{}; }
    Rect frame() const override { return frame_; }
    Rect visibleFrame() const override { return visibleFrame_; }
    QScreen* qtScreen() const override { return qtScreen_; }
    QRectF toToolkit(const Rect& global) const override { return desk_->toToolkit(global); }
    Point fromToolkit(QPointF position) const override { return desk_->fromToolkit(position); }

    std::unique_ptr<FloatingSurface> floatingSurface(QWidget& content, bool clickThrough) const override
    {
        return std::make_unique<LayerSurface>(connection_, output_, *this, content, clickThrough);
    }

private:
    WaylandConnection& connection_;
    std::shared_ptr<const WaylandOutput> output_;
    std::optional<EdidInfo> edid_;
    Rect frame_;
    Rect visibleFrame_;
    std::shared_ptr<const DeskSpace> desk_;
    QPointer<QScreen> qtScreen_;
};

} // namespace

WaylandScreens::WaylandScreens(WaylandConnection& connection, std::unique_ptr<FreeAreaSource> freeAreas,
                               QObject* parent)
    : ScreenList(parent)
    , connection_(connection)
    , freeAreas_(std::move(freeAreas))
{
    // One announcement per burst: a hot-plug or a new arrangement arrives as
    // events on several outputs.
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(50);
    connect(&coalesce_, &QTimer::timeout, this, [this] {
        // A layout built while the timer ran is dropped too, so whoever answers the signal reads a
        // fresh one.
        cache_.reset();
        Q_EMIT screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &WaylandScreens::scheduleChange);
    // Outputs already known are announced within this call, so added() runs before the constructor
    // ends and needs the members and the timer ready.
    connection_.watchOutputs({
        .added = [this](std::uint32_t name, wl_output* output) { added(name, output); },
        .removed = [this](std::uint32_t name) { removed(name); },
    });
    // Every output's first description, before anyone asks for the list.
    connection_.roundtrip();
    // The second trip covers requests that handlers sent while the first one was under way.
    connection_.roundtrip();
    // What was there at the start is no change.
    coalesce_.stop();
    cache_.reset();
}

WaylandScreens::~WaylandScreens() = default;

void WaylandScreens::added(std::uint32_t name, wl_output* output)
{
    // A surface may keep the output a moment longer than the list lives.
    auto made = std::make_shared<WaylandOutput>(name, output, connection_.outputManager());
    connect(made.get(), &WaylandOutput::changed, this, &WaylandScreens::scheduleChange);
    auto probe = std::make_unique<FreeAreaProbe>(connection_, made);
    connect(probe.get(), &FreeAreaProbe::changed, this, &WaylandScreens::panelsChanged);
    // Both maps use the global's name as key, which is how a probe and its output are paired later
    // on.
    probes_[name] = std::move(probe);
    outputs_[name] = std::move(made);
}

void WaylandScreens::removed(std::uint32_t name)
{
    // Surfaces on it keep the object until they go; the compositor closes
    // them.
    probes_.erase(name);
    // A name that was not in the list causes no announcement.
    if (outputs_.erase(name))
        scheduleChange();
}

void WaylandScreens::panelsChanged()
{
    // Where the panels stand only the compositor can say; it is asked only
    // when some output has any.
    const bool anyPanels = std::any_of(probes_.begin(), probes_.end(), [this](const auto& entry) {
        // A probe with an empty size counts as having no panels. On an output of 1920x1080, a free
        // size of 1920x1050 means that panels take 30 rows.
        const QSize free = entry.second->freeSize();
        const auto output = outputs_.find(entry.first);
        return !free.isEmpty() && output != outputs_.end() && free != output->second->state().size;
    });
    if (!freeAreas_ || !anyPanels) {
        // Areas from an earlier answer would no longer hold, and there is nothing to wait for, so
        // the change is scheduled at once.
        knownAreas_.clear();
        scheduleChange();
        return;
    }
    askFreeAreas(0);
}

void WaylandScreens::askFreeAreas(int attempt)
{
    // The answer may come after the list is gone, hence the guard. Each answer replaces the areas
    // known before.
    freeAreas_->ask([guard = QPointer<WaylandScreens>(this), attempt](std::vector<FreeAreaSource::Area> areas) {
        if (!guard)
            return;
        guard->knownAreas_.clear();
        for (const FreeAreaSource::Area& area : areas)
            guard->knownAreas_.push_back({{area.output, area.screen}, area.free});
        // The compositor sizes the probes before its own reckoning of the
        // areas has caught up (KWin): an answer that does not fit them is
        // asked again, a few times.
        if (!guard->areasFitProbes() && attempt < maxFreeAreaAttempts) {
            // Attempts count from 0, so one round asks at most eleven times: the first question
            // and ten repeats.
            QTimer::singleShot(freeAreaRetry, guard.data(), [guard, attempt] {
                if (guard)
                    guard->askFreeAreas(attempt + 1);
            });
        }
        // Scheduled even when the answer does not fit; until a later one does, freeArea() gives
        // the whole output where no area matches.
        guard->scheduleChange();
    });
}

// Outputs without a probe, with an empty free size or with all of their room free need no area and
// pass. One output whose area is missing is enough to ask again.
bool WaylandScreens::areasFitProbes() const
{
    for (const auto& [name, output] : outputs_) {
        const auto probe = probes_.find(name);
        const QRect whole(output->state().position, output->state().size);
        if (probe == probes_.end() || probe->second->freeSize().isEmpty() || probe->second->freeSize() == whole.size())
            continue;
        if (!knownArea(*output, probe->second->freeSize()))
            return false;
    }
    return true;
}

// An area belongs to the output by name if the source gave one, otherwise by the screen's exact
// rectangle. It must also lie within the output and have the probed size: for 1920x1080 at (1920,
// 0) and a probe of 1920x1050, an area at (1920, 30) of that size is taken, one of 1920x1080 is
// not.
std::optional<QRect> WaylandScreens::knownArea(const WaylandOutput& output, QSize size) const
{
    const QRect whole(output.state().position, output.state().size);
    for (const auto& [key, free] : knownAreas_) {
        const bool same = !key.first.isEmpty() ? key.first == output.state().name : key.second == whole;
        if (same && whole.contains(free) && free.size() == size)
            return free;
    }
    return std::nullopt;
}

QRect WaylandScreens::freeArea(const WaylandOutput& output) const
{
    const QRect whole(output.state().position, output.state().size);
    const auto probe = probes_.find(output.globalName());
    if (probe == probes_.end() || probe->second->freeSize().isEmpty() || probe->second->freeSize() == whole.size())
        return whole;
    if (const auto known = knownArea(output, probe->second->freeSize()))
        return *known;
    // Said once for the whole list, as this runs again for each layout built.
    if (!freeAreas_ && !toldUnknownPanels_) {
        toldUnknownPanels_ = true;
        Log::write(QStringLiteral("panels keep part of %1, but the compositor does not say where; badges may stand "
                                  "over them.")
                       .arg(output.state().name));
    }
    return whole;
}

void WaylandScreens::scheduleChange()
{
    // Dropped now rather than when the timer ends, so that a caller in between gets the new state.
    // Each call restarts the 50 ms: changes at 0, 30 and 60 ms give one signal at about 110 ms.
    cache_.reset();
    coalesce_.start();
}

// The reference holds until the cache is next reset; to keep a screen longer, copy its shared
// pointer.
const std::vector<ScreenPtr>& WaylandScreens::screens() const
{
    return layout().screens;
}

const DeskSpace& WaylandScreens::desk() const
{
    return *layout().desk;
}

Point WaylandScreens::fromCompositor(QPointF position) const
{
    // The compositor's logical coordinates are the toolkit's own, so the same conversion serves
    // both.
    return desk().fromToolkit(position);
}

const WaylandScreens::Layout& WaylandScreens::layout() const
{
    if (!cache_)
        cache_ = build();
    return *cache_;
}

WaylandScreens::Layout WaylandScreens::build() const
{
    std::vector<std::shared_ptr<const WaylandOutput>> ordered;
    for (const auto& [name, output] : outputs_) {
        // An output not yet fully described, or without a size, is left out; its next changed()
        // brings another build.
        if (output->complete() && !output->state().size.isEmpty())
            ordered.push_back(output);
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QString primaryName = primary ? primary->name() : QString();
    const auto isPrimary = [&](const auto& output) {
        // The toolkit's primary screen is known by name; without one, the output at the origin
        // stands in for it.
        return !primaryName.isEmpty() ? output->state().name == primaryName : output->state().position == QPoint();
    };
    auto first = std::find_if(ordered.begin(), ordered.end(), isPrimary);
    // The toolkit may name a screen that is not among these outputs; then too the one at the
    // origin goes first.
    if (first == ordered.end())
        first = std::find_if(ordered.begin(), ordered.end(),
                             [](const auto& output) { return output->state().position == QPoint(); });
    // Moves the primary to the front and keeps the order of the others: A, B, C with C as primary
    // becomes C, A, B.
    if (first != ordered.end())
        std::rotate(ordered.begin(), first, first + 1);

    std::vector<DeviceScreen> device;
    for (const auto& output : ordered) {
        // Logical coordinates are points already, and the toolkit's own.
        const QRect logical(output->state().position, output->state().size);
        device.push_back({logical, 1, logical});
    }
    Layout layout;
    layout.desk = std::make_shared<const DeskSpace>(device);
    // The desk was made from the outputs in this same order, so index i means the same screen in
    // both; reordering one alone would mix up the frames.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const WaylandOutput& output = *ordered[i];
        layout.screens.push_back(std::make_shared<WaylandScreen>(
            connection_, ordered[i], ConnectorEdid::read(output.state().name), layout.desk->frame(i),
            layout.desk->fromDevice(i, freeArea(output)), layout.desk));
    }
    return layout;
}

} // namespace vantora
