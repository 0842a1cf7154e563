/*
 * Serves the shell's monitors as Screen objects while the extension is present and the fallback's
 * list otherwise. A signal from the extension runs rebuild() before screensChanged goes out, so a
 * listener that reads screens() sees the new list. The fallback's own signals are passed on only
 * while the extension is absent. Each ShellScreen converts its rectangles once, at construction,
 * relative to the primary monitor.
 */
#include "platform/gnome/ShellScreens.h"

#include "platform/ConnectorEdid.h"
#include "platform/FloatingSurface.h"
#include "platform/gnome/ShellExtension.h"


#include <algorithm>

namespace vantora {

namespace {

class ShellScreen final : public Screen
{
public:
    // The frames are computed from the member monitor_, since the parameter has been moved from by
    // then. This relies on monitor_ being declared before them.
    ShellScreen(ShellMonitor monitor, std::optional<EdidInfo> edid, const QRect& primary)
        : monitor_(std::move(monitor))
        , edid_(std::move(edid))
        , frame_(global(monitor_.geometry, primary))
        , visibleFrame_(global(monitor_.workArea, primary))
    {
    }

    const QString& connector() const { return monitor_.connector; }

    QString name() const override
    {
        if (edid_ && !edid_->monitorName.isEmpty())
            return edid_->monitorName;
        return !monitor_.displayName.isEmpty() ? monitor_.displayName : monitor_.connector;
    }
    // The shell's index starts at zero and the display number at one: index 0 is display 1.
    std::optional<std::uint32_t> displayNumber() const override { return monitor_.index + 1; }
    DisplayNumbers numbers() const override { return edid_ ? edid_->numbers : DisplayNumbers{}; }
    Rect frame() const override { return frame_; }
    Rect visibleFrame() const override { return visibleFrame_; }
    // The extension draws on these displays; no window of the program's is
    // placed on them.
    QScreen* qtScreen() const override { return nullptr; }
    // Toolkit coordinates are the global ones mirrored about y = 0. A rectangle is placed by its
    // top edge, so one at y 100 with height 50 gets toolkit y -150, which fromToolkit() turns back
    // into 150, that same edge.
    QRectF toToolkit(const Rect& global) const override
    {
        return {global.x, -(global.y + global.height), global.width, global.height};
    }
    Point fromToolkit(QPointF position) const override { return {position.x(), -position.y()}; }
    std::unique_ptr<FloatingSurface> floatingSurface(QWidget&, bool) const override { return nullptr; }

private:
    // The shell's layout is y-down from the layout's top-left; the global
    // space is y-up from the primary's bottom-left.
    static Rect global(const QRect& shell, const QRect& primary)
    {
        // With a 1920x1080 primary at (0, 0) bottom is 1080. A 1280x1024 monitor at (1920, 0) then
        // gets x 1920 and y 1080 - 1024 = 56, and the primary itself lands at (0, 0).
        const double bottom = primary.y() + primary.height();
        return {double(shell.x() - primary.x()), bottom - (shell.y() + shell.height()), double(shell.width()),
                double(shell.height())};
    }

    ShellMonitor monitor_;
    std::optional<EdidInfo> edid_;
    Rect frame_;
    Rect visibleFrame_;
};

} // namespace

ShellScreens::ShellScreens(ShellExtension& extension, ScreenList* fallback, QString drmFolder, QObject* parent)
    : ScreenList(parent)
    , extension_(extension)
    , fallback_(fallback)
    , drmFolder_(std::move(drmFolder))
{
    // Presence may predate this object and would then send no signal, so the first list is built
    // here.
    rebuild();
    const auto changed = [this] {
        rebuild();
        Q_EMIT screensChanged();
    };
    // blends() depends on presence too, so a change of presence announces both; a change of
    // monitors leaves blending alone.
    connect(&extension_, &ShellExtension::presenceChanged, this, [this, changed] {
        changed();
        Q_EMIT blendingChanged();
    });
    connect(&extension_, &ShellExtension::monitorsChanged, this, changed);
    // The fallback may be null. Otherwise it is neither owned nor tracked here, so it must outlive
    // the calls to screens() and blends().
    if (fallback_) {
        connect(fallback_, &ScreenList::screensChanged, this, [this] {
            if (!extension_.present())
                Q_EMIT screensChanged();
        });
        connect(fallback_, &ScreenList::blendingChanged, this, [this] {
            if (!extension_.present())
                Q_EMIT blendingChanged();
        });
    }
}

ShellScreens::~ShellScreens() = default;

void ShellScreens::rebuild()
{
    // Cleared before the checks, so an absent extension or an empty monitor list leaves no stale
    // screens behind.
    shellScreens_.clear();
    const auto& monitors = extension_.monitors();
    if (!extension_.present() || monitors.empty())
        return;
    // The primary comes first in the list and sets the origin of the global space. If no monitor
    // is marked, the first one takes both roles; if several are, the first marked one does.
    const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const auto& m) { return m.primary; });
    const ShellMonitor& first = primary != monitors.end() ? *primary : monitors.front();
    shellScreens_.push_back(std::make_shared<ShellScreen>(first, ConnectorEdid::read(first.connector, drmFolder_),
                                                          first.geometry));
    for (const ShellMonitor& monitor : monitors) {
        // Compared by address, not by value: a second monitor with equal fields still gets its own
        // screen.
        if (&monitor != &first)
            shellScreens_.push_back(std::make_shared<ShellScreen>(
                monitor, ConnectorEdid::read(monitor.connector, drmFolder_), first.geometry));
    }
}

const std::vector<ScreenPtr>& ShellScreens::screens() const
{
    // With the extension present but no monitors known, the result is an empty list, not the
    // fallback's.
    if (extension_.present() || !fallback_)
        return shellScreens_;
    return fallback_->screens();
}

bool ShellScreens::blends() const
{
    if (extension_.present() || !fallback_)
        return true;
    return fallback_->blends();
}

std::optional<QString> ShellScreens::connector(const Screen& screen)
{
    if (const auto* shell = dynamic_cast<const ShellScreen*>(&screen))
        return shell->connector();
    return std::nullopt;
}

} // namespace vantora
