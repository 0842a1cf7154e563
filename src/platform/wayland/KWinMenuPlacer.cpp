/*
 * Has KWin move the program's menu to the pointer, by way of a script kept for this object's life.
 * scriptSource() fills in the process id and the title, the constructor starts the script, and
 * from then on KWin checks and moves new windows itself, with no call back to the program. Where
 * the script cannot run, the log says why.
 */
#include "platform/wayland/KWinMenuPlacer.h"

#include "base/Log.h"
#include "platform/wayland/KWinScript.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonArray>

namespace vantora {

namespace {

// The title is written as a JSON string: whatever it holds stays a string.
constexpr char scriptTemplate[] = R"js(
(function () {
    function place(window) {
        if (window.pid !== @PID@ || window.caption !== @TITLE@)
            return;
        window.skipTaskbar = true;
        window.skipSwitcher = true;
        window.skipPager = true;
        window.keepAbove = true;
        var p = workspace.cursorPos;
        var area = workspace.clientArea(KWin.PlacementArea, p, workspace.currentDesktop);
        var g = window.frameGeometry;
        var x = Math.max(area.x, Math.min(p.x, area.x + area.width - g.width));
        var y = Math.max(area.y, Math.min(p.y, area.y + area.height - g.height));
        window.frameGeometry = {x: x, y: y, width: g.width, height: g.height};
    }
    workspace.clientAdded.connect(place);
})();
)js";

QString scriptSource(const QString& menuTitle)
{
    QString source = QString::fromLatin1(scriptTemplate);
    // The title Say "hi" becomes ["Say \"hi\""], and cutting one byte off each end leaves a script
    // string with its quotes. The process id is filled in first, so a title holding @PID@ keeps
    // it.
    const QByteArray title = QJsonDocument(QJsonArray{menuTitle}).toJson(QJsonDocument::Compact);
    // The array's one element, without its brackets.
    return source.replace(QStringLiteral("@PID@"), QString::number(QCoreApplication::applicationPid()))
        .replace(QStringLiteral("@TITLE@"), QString::fromUtf8(title.mid(1, title.size() - 2)));
}

} // namespace

KWinMenuPlacer::KWinMenuPlacer(QDBusConnection bus, const QString& menuTitle, QObject* parent)
    : QObject(parent)
    , script_(std::make_unique<KWinScript>(
          std::move(bus), QStringLiteral("vantora-menu-%1").arg(QCoreApplication::applicationPid()),
          scriptSource(menuTitle)))
{
    const auto tell = [](const QString& why) {
        Log::write(QStringLiteral("the menu opens where KWin places it, not at the pointer: %1.").arg(why));
    };
    if (!script_->available()) {
        tell(script_->whyNot());
        return;
    }
    // Connected before start(), which can fail at once when the script's file cannot be written.
    connect(script_.get(), &KWinScript::failed, this, tell);
    script_->start();
}

// Defined here, where KWinScript is complete; destroying a loaded script waits up to 2 s for KWin.
KWinMenuPlacer::~KWinMenuPlacer() = default;

} // namespace vantora
