#pragma once

#include "platform/ScreenList.h"

#include <QString>

#include <optional>

namespace vantora {

class ShellExtension;

// The displays as GNOME Shell has them, while its extension runs: each
// matched to its connector, so it has the EDID, name and keys it has on any
// other desktop. While the extension does not run, the fallback's displays
// (XWayland's), or none.
class ShellScreens final : public ScreenList
{
    Q_OBJECT

public:
    ShellScreens(ShellExtension& extension, ScreenList* fallback, QString drmFolder = QStringLiteral("/sys/class/drm"),
                 QObject* parent = nullptr);
    ~ShellScreens() override;

    const std::vector<ScreenPtr>& screens() const override;
    bool blends() const override;

    // The connector of one of the shell's screens; absent for others.
    static std::optional<QString> connector(const Screen& screen);

private:
    void rebuild();

    ShellExtension& extension_;
    ScreenList* fallback_;
    QString drmFolder_;
    std::vector<ScreenPtr> shellScreens_;
};

} // namespace vantora
