/*
 * Puts together the services for GNOME from two sources: the Shell extension and an optional
 * fallback platform. Screens, keys, drawing and the menu mirror are built on the extension, the
 * first two also receiving the fallback's counterparts. Pointer, HTTP and wake come from the
 * fallback, or from objects made here when there is none. popUpMenu asks at each call whether the
 * extension is present, so the choice follows its state.
 */
#include "platform/gnome/GnomePlatform.h"

#include "base/Log.h"
#include "platform/LogindWakeWatcher.h"
#include "platform/NoPointer.h"
#include "platform/QtHttpClient.h"
#include "platform/gnome/ShellDrawing.h"
#include "platform/gnome/ShellExtension.h"
#include "platform/gnome/ShellKeys.h"
#include "platform/gnome/ShellMenuMirror.h"
#include "platform/gnome/ShellScreens.h"

#include <QObject>

namespace vantora {

GnomePlatform::GnomePlatform(std::unique_ptr<Platform> fallback)
    : fallback_(std::move(fallback))
    , extension_(std::make_unique<ShellExtension>())
{
    screens_ = std::make_unique<ShellScreens>(*extension_, fallback_ ? &fallback_->screens() : nullptr);
    keys_ = std::make_unique<ShellKeys>(*extension_, fallback_ ? &fallback_->globalKeys() : nullptr);
    drawing_ = std::make_unique<ShellDrawing>(*extension_, *screens_);
    // These three exist only without a fallback; pointer(), http() and wake() dereference them on
    // that same condition.
    if (!fallback_) {
        noPointer_ = std::make_unique<NoPointer>();
        http_ = std::make_unique<QtHttpClient>();
        wake_ = std::make_unique<LogindWakeWatcher>();
    }
    logWay();
    QObject::connect(extension_.get(), &ShellExtension::presenceChanged, extension_.get(), [this] { logWay(); });
}

GnomePlatform::~GnomePlatform()
{
    // The mirror and the drawing speak through the extension; they go first.
    menu_.reset();
    // The drawing also holds on to the screens, so it must go before them.
    drawing_.reset();
    keys_.reset();
    screens_.reset();
}

void GnomePlatform::logWay() const
{
    if (extension_->present())
        Log::write(QStringLiteral("running on GNOME through its Shell extension"));
    else if (fallback_)
        Log::write(QStringLiteral("running on GNOME through X11; the Shell extension is not running"));
    else
        Log::write(QStringLiteral("running on GNOME without X11 and without the Shell extension: nothing can be "
                                  "drawn until the extension is switched on"));
}

ScreenList& GnomePlatform::screens()
{
    return *screens_;
}

GlobalKeys& GnomePlatform::globalKeys()
{
    return *keys_;
}

// Only the fallback's pointer is ever followed by the program: with the
// extension, the extension follows it.
PointerSource& GnomePlatform::pointer()
{
    return fallback_ ? fallback_->pointer() : *noPointer_;
}

HttpClient& GnomePlatform::http()
{
    return fallback_ ? fallback_->http() : *http_;
}

WakeWatcher& GnomePlatform::wake()
{
    return fallback_ ? fallback_->wake() : *wake_;
}

void GnomePlatform::popUpMenu(QMenu& menu)
{
    // The extension is not handed this menu. With neither extension nor fallback, the call does
    // nothing.
    if (extension_->present())
        extension_->openMenu();
    else if (fallback_)
        fallback_->popUpMenu(menu);
}

DesktopDrawing* GnomePlatform::drawing()
{
    return drawing_.get();
}

void GnomePlatform::mirrorMenu(QMenu& menu)
{
    // On a repeated call the new mirror is built before the old one is destroyed, so both exist
    // for a moment.
    menu_ = std::make_unique<ShellMenuMirror>(*extension_, menu);
}

} // namespace vantora
