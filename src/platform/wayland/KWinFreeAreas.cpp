/*
 * Asks KWin for each screen's whole and free rectangle by running a short script in it and reading
 * the text the script sends back over D-Bus. ask() queues a question and starts a run unless one
 * is going; answered() parses KWin's report, and deliver() unloads the script, tells those waiting
 * and starts a run for questions that came meanwhile. A timeout or a script failure goes through
 * deliver() too, with an empty list.
 */
#include "platform/wayland/KWinFreeAreas.h"

#include "platform/wayland/KWinCallback.h"
#include "platform/wayland/KWinScript.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QTimer>

#include <climits>
#include <optional>
#include <utility>

namespace vantora {

namespace {

const QString interfaceName = QStringLiteral("app.halcott.Vantora.KWinFreeAreas");
const QString areasMember = QStringLiteral("Areas");
// KWin answers in milliseconds; past this the question goes unanswered.
constexpr int answerTimeout = 3000;

// Each screen's whole rectangle and the part windows are placed in, in the
// form areasOf() reads.
constexpr char scriptTemplate[] = R"js(
(function () {
    var screens = [];
    for (var i = 0; i < workspace.numScreens; ++i) {
        var s = workspace.clientArea(KWin.ScreenArea, i, workspace.currentDesktop);
        var a = workspace.clientArea(KWin.PlacementArea, i, workspace.currentDesktop);
        screens.push([s.x, s.y, s.width, s.height, a.x, a.y, a.width, a.height].join(","));
    }
    callDBus("@SERVICE@", "@PATH@", "@INTERFACE@", "@MEMBER@", screens.join(";"));
})();
)js";

// No screen has a negative size or lies past an int's range, where QRect
// could not reckon its edges (x + width - 1, in ints).
std::optional<QRect> rectOf(const int* n)
{
    // The sum is taken in 64 bits, where it cannot overflow. Start 2147483647 with length 1 ends
    // at 2147483648 and is refused; so is start -2147483648 with length 0, whose last edge would
    // lie one below an int's range.
    const auto fits = [](int start, int length) {
        const qint64 end = qint64(start) + length;
        return length >= 0 && end > INT_MIN && end <= INT_MAX;
    };
    if (!fits(n[0], n[2]) || !fits(n[1], n[3]))
        return std::nullopt;
    return QRect(n[0], n[1], n[2], n[3]);
}

} // namespace

KWinFreeAreas::KWinFreeAreas(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , objectPath_(QStringLiteral("/app/halcott/Vantora/KWinFreeAreas"))
{
    const QString service = bus_.baseService();
    if (!KWinCallback::fitsInScript(service))
        return;
    receiver_ = std::make_unique<KWinCallback>(interfaceName, areasMember,
                                               [this](const QDBusMessage& message) { answered(message); });
    if (!bus_.registerVirtualObject(objectPath_, receiver_.get())) {
        // Without a receiver the destructor leaves the path alone, which another object may hold,
        // and without script_ ask() answers with an empty list.
        receiver_.reset();
        return;
    }
    QString source = QString::fromLatin1(scriptTemplate);
    source.replace(QStringLiteral("@SERVICE@"), service)
        .replace(QStringLiteral("@PATH@"), objectPath_)
        .replace(QStringLiteral("@INTERFACE@"), interfaceName)
        .replace(QStringLiteral("@MEMBER@"), areasMember);
    script_ = std::make_unique<KWinScript>(
        bus_, QStringLiteral("vantora-free-areas-%1").arg(QCoreApplication::applicationPid()), source);
    connect(script_.get(), &KWinScript::failed, this, [this] { deliver({}); });
}

KWinFreeAreas::~KWinFreeAreas()
{
    // The script goes first, so that its path is still registered while KWin unloads it. Answers
    // still queued are dropped uncalled.
    script_.reset();
    if (receiver_)
        bus_.unregisterObject(objectPath_);
}

void KWinFreeAreas::ask(Answer answer)
{
    if (!script_ || !script_->available()) {
        answer({});
        return;
    }
    // A run that has begun may have looked before the change asked about.
    (running_ ? next_ : waiting_).push_back(std::move(answer));
    if (!running_)
        run();
}

void KWinFreeAreas::run()
{
    // Set before the start, which can fail at once and come back through deliver(); set after it,
    // the flag would claim a run that is already over.
    running_ = true;
    const int run = ++runs_;
    script_->start();
    // The number keeps an old timer from ending a later run: if run 1 is answered after 50 ms and
    // run 2 starts at 1 s, the timer of run 1 fires at 3 s, finds runs_ at 2 and does nothing.
    QTimer::singleShot(answerTimeout, this, [this, run] {
        if (running_ && run == runs_)
            deliver({});
    });
}

std::vector<FreeAreaSource::Area> KWinFreeAreas::areasOf(const QString& report)
{
    std::vector<FreeAreaSource::Area> areas;
    // An empty report gives no areas. "0,0,1920,1080,0,0,1920,1040" gives one screen of 1920 by
    // 1080 with its lowest 40 rows taken. One bad screen voids the whole report.
    for (const QString& screen : report.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList numbers = screen.split(QLatin1Char(','));
        if (numbers.size() != 8)
            return {};
        int n[8];
        for (int i = 0; i < 8; ++i) {
            bool ok = false;
            n[i] = numbers[i].toInt(&ok);
            if (!ok)
                return {};
        }
        const std::optional<QRect> screenArea = rectOf(n);
        const std::optional<QRect> free = rectOf(n + 4);
        if (!screenArea || !free)
            return {};
        areas.push_back({{}, *screenArea, *free});
    }
    return areas;
}

void KWinFreeAreas::answered(const QDBusMessage& message)
{
    // Anyone on the bus can call us; only KWin knows.
    if (!running_ || message.service() != script_->kwinOwner() || message.arguments().size() != 1)
        return;
    deliver(areasOf(message.arguments().front().toString()));
}

void KWinFreeAreas::deliver(std::vector<Area> areas)
{
    running_ = false;
    script_->stop();
    for (const Answer& answer : std::exchange(waiting_, {}))
        answer(areas);
    if (!next_.empty()) {
        waiting_ = std::exchange(next_, {});
        run();
    }
}

} // namespace vantora
