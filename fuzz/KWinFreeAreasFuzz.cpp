// The KWin script's report of each screen and its free part, as text over
// D-Bus: eight whole numbers a screen, or no areas at all.
#include "Check.h"

#include "platform/wayland/KWinFreeAreas.h"

using namespace vantora;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString report = QString::fromUtf8(fuzz::bytesOf(data, size));
    const std::vector<FreeAreaSource::Area> areas = KWinFreeAreas::areasOf(report);
    if (!areas.empty()) {
        check(qsizetype(areas.size()) == report.split(QLatin1Char(';'), Qt::SkipEmptyParts).size(),
              "one area a screen");
    }
    for (const FreeAreaSource::Area& area : areas) {
        check(area.output.isEmpty(), "a report names no outputs");
        // Sizes are reckoned from the edges again where the areas are used.
        check(area.screen.width() >= 0 && area.screen.height() >= 0 && area.free.width() >= 0
                  && area.free.height() >= 0,
              "no area has a negative size");
    }
    return 0;
}
