#include "platform/x11/X11Platform.h"

#include "platform/LogindWakeWatcher.h"
#include "platform/NoGlobalKeys.h"
#include "platform/QtHttpClient.h"
#include "platform/PolledPointer.h"
#include "platform/QtPointer.h"
#include "platform/x11/X11GlobalKeys.h"
#include "platform/x11/X11Pointer.h"
#include "platform/x11/X11Screens.h"

#include <QAbstractEventDispatcher>

#include <xcb/xcb.h>

namespace vantora {

X11Platform::X11Platform()
    : x11_(X11Connection::ofApplication())
    , screens_(std::make_unique<X11Screens>(x11_))
{
    if (x11_) {
        // Qt's X11 plugin leaves some requests in the buffer until something
        // else flushes it: opacity changes made from a timer would freeze a
        // fade. Flushing before the loop sleeps sends them; at rest the loop
        // does not run, so this costs nothing then.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                         &flusher_, [connection = x11_->connection] { xcb_flush(connection); });
        globalKeys_ = std::make_unique<X11GlobalKeys>(*x11_);
        pointer_ = X11Pointer::make(*x11_, *screens_);
    } else {
        globalKeys_ = std::make_unique<NoGlobalKeys>();
        pointer_ = std::make_unique<PolledPointer>(&QtPointer::read);
    }
    http_ = std::make_unique<QtHttpClient>();
    wake_ = std::make_unique<LogindWakeWatcher>();
}

X11Platform::~X11Platform() = default;

ScreenList& X11Platform::screens()
{
    return *screens_;
}

GlobalKeys& X11Platform::globalKeys()
{
    return *globalKeys_;
}

PointerSource& X11Platform::pointer()
{
    return *pointer_;
}

HttpClient& X11Platform::http()
{
    return *http_;
}

WakeWatcher& X11Platform::wake()
{
    return *wake_;
}

} // namespace vantora
