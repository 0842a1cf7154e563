/*
 * Serves a line protocol on a local socket. accept() hooks up each new connection, serve() splits
 * what arrives into lines and answer() turns one line into one JSON object, read from the
 * delegate's menu, overlays and badges at that moment. The requests to choose an item and to show
 * the menu leave the real action to the event loop, so the answer is written before it runs. A
 * request that cannot be met gets an object with an "error" text.
 */
#include "app/TestHook.h"

#include "app/AppDelegate.h"
#include "base/Log.h"
#include "display/LabelModel.h"
#include "presentation/DisplayLabeler.h"
#include "presentation/LabelWindow.h"
#include "presentation/OverlayPresenter.h"
#include "presentation/OverlayView.h"
#include "presentation/OverlayWindow.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMenu>
#include <QTimer>

#include <cmath>

namespace vantora {

namespace {

// A hidden widget gives JSON null, as winId() would create a native window for one that has none.
QJsonValue windowId(const QWidget& widget)
{
    // Asked only of a shown window, which has one already.
    return widget.isVisible() ? QJsonValue(double(widget.winId())) : QJsonValue();
}

// Declared ahead because the two overloads call each other: a menu describes its items, and an
// item its submenu.
QJsonObject describe(const QMenu& menu);

QJsonObject describe(const QMenu& menu, QAction& action)
{
    QJsonObject item{
        {QStringLiteral("name"), action.objectName()},
        {QStringLiteral("separator"), action.isSeparator()},
        {QStringLiteral("text"), action.text()},
        {QStringLiteral("enabled"), action.isEnabled()},
        {QStringLiteral("checkable"), action.isCheckable()},
        {QStringLiteral("checked"), action.isChecked()},
        {QStringLiteral("visible"), action.isVisible()},
        {QStringLiteral("shortcut"), action.shortcut().toString(QKeySequence::NativeText)},
    };
    if (menu.isVisible() && action.isVisible()) {
        // In the menu window's own pixels, which the tests see through X.
        const QRect r = menu.actionGeometry(&action);
        // actionGeometry() counts device-independent pixels, so each number is scaled and rounded:
        // 25 at a scale of 1.5 is 37.5 and becomes 38.
        const qreal scale = menu.devicePixelRatio();
        const auto px = [scale](int v) { return int(std::lround(v * scale)); };
        item.insert(QStringLiteral("rect"), QJsonArray{px(r.x()), px(r.y()), px(r.width()), px(r.height())});
    }
    if (const QMenu* submenu = action.menu())
        item.insert(QStringLiteral("menu"), describe(*submenu));
    return item;
}

QJsonObject describe(const QMenu& menu)
{
    QJsonArray items;
    for (QAction* action : menu.actions())
        items.append(describe(menu, *action));
    return {
        {QStringLiteral("shown"), menu.isVisible()},
        {QStringLiteral("window"), windowId(menu)},
        {QStringLiteral("items"), items},
    };
}

// Goes depth first in menu order, an item before the contents of its submenu, so the first of two
// equal names wins. An empty name would match items that were never named; choose() keeps it out.
QAction* findItem(const QMenu& menu, const QString& name)
{
    for (QAction* action : menu.actions()) {
        if (action->objectName() == name)
            return action;
        if (const QMenu* submenu = action->menu()) {
            if (QAction* inside = findItem(*submenu, name))
                return inside;
        }
    }
    return nullptr;
}

// Submenus first, as a click closes the whole open chain.
void closeMenus(QMenu& menu)
{
    for (const QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu())
            closeMenus(*submenu);
    }
    if (menu.isVisible())
        menu.hide();
}

// The compact form has no line breaks, which the protocol of one line per answer rests on.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray failure(const QString& why)
{
    return compact({{QStringLiteral("error"), why}});
}

} // namespace

TestHook::TestHook(AppDelegate& delegate, QObject* parent)
    : QObject(parent)
    , delegate_(delegate)
{
    connect(&server_, &QLocalServer::newConnection, this, &TestHook::accept);
}

void TestHook::listenFromEnvironment()
{
    const QString path = qEnvironmentVariable(pathVariable);
    if (!path.isEmpty())
        listen(path);
}

bool TestHook::listen(const QString& path)
{
    // Left behind by a copy that was killed; only one copy gets this far.
    QLocalServer::removeServer(path);
    if (server_.listen(path))
        return true;
    Log::write(QStringLiteral("test hook: cannot listen at %1: %2").arg(path, server_.errorString()));
    return false;
}

void TestHook::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // The server is the socket's parent, so without this a closed connection would stay in
        // memory as long as the hook.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(*socket); });
    }
}

void TestHook::serve(QLocalSocket& socket)
{
    // A line received in part stays in the socket's buffer until a later readyRead completes it.
    // Several requests sent at once are answered in order.
    while (socket.canReadLine()) {
        socket.write(answer(socket.readLine().trimmed()) + '\n');
        // Out before a chosen item runs: it may end the program.
        socket.flush();
    }
}

QByteArray TestHook::answer(const QByteArray& request)
{
    const QString text = QString::fromUtf8(request);
    const QMenu* menu = delegate_.menu();
    if (text == QLatin1String("menu"))
        return menu ? compact(describe(*menu)) : failure(QStringLiteral("no menu yet"));
    // The request arrives trimmed, so "choose" without a name does not match here and ends as an
    // unknown request. The 7 skips "choose " with its space.
    if (text.startsWith(QLatin1String("choose ")))
        return choose(text.mid(7));
    if (text == QLatin1String("overlays")) {
        QJsonArray overlays;
        for (const OverlayWindow* overlay : delegate_.overlay().windows()) {
            overlays.append(QJsonObject{
                {QStringLiteral("window"), windowId(*overlay)},
                {QStringLiteral("title"), overlay->view().title()},
                {QStringLiteral("subtitle"), overlay->view().subtitle()},
            });
        }
        return compact({{QStringLiteral("overlays"), overlays}});
    }
    if (text == QLatin1String("badges"))
        return compact({{QStringLiteral("badges"), badges()}});
    if (text == QLatin1String("show menu")) {
        // As the tray icon's left click does.
        QTimer::singleShot(0, &delegate_, &AppDelegate::popUpMenu);
        // Says that the menu was asked for, as it pops up only after this answer; "menu" tells
        // whether it is visible.
        return compact({{QStringLiteral("shown"), true}});
    }
    if (text == QLatin1String("redraw")) {
        // Whole, as after an expose: what the frames before must have shown.
        for (const auto& window : delegate_.labeler().windows())
            window->update();
        // The number of badge windows asked to repaint; update() only schedules the painting,
        // which follows from the event loop.
        return compact({{QStringLiteral("redrawn"), int(delegate_.labeler().windows().size())}});
    }
    return failure(QStringLiteral("unknown request: ") + text);
}

// Each badge as the program sees it, for desktops whose windows the tests
// cannot list (Wayland layer surfaces): its display, frame in the global
// space, and what it shows.
QJsonArray TestHook::badges() const
{
    QJsonArray list;
    for (const auto& window : delegate_.labeler().windows()) {
        const Rect frame = window->frame();
        const LabelModel& model = window->model();
        // With no name to give, pointerOn is an empty string rather than missing, so the tests
        // find the same keys in each badge.
        list.append(QJsonObject{
            {QStringLiteral("display"), window->info().name()},
            {QStringLiteral("frame"), QJsonArray{frame.x, frame.y, frame.width, frame.height}},
            {QStringLiteral("here"), model.isHere()},
            {QStringLiteral("pointerOn"), model.mouseOnName().value_or(QString())},
            {QStringLiteral("arrow"), model.arrowAngle().has_value()},
            {QStringLiteral("clickThrough"), window->ignoresMouseEvents()},
            {QStringLiteral("animating"), window->view().isAnimating()},
        });
    }
    return list;
}

// Each refusal has its own text, so that a test learns why nothing was chosen; QAction::trigger()
// on a disabled item would silently do nothing.
QByteArray TestHook::choose(const QString& name)
{
    QMenu* menu = delegate_.menu();
    // No menu yet and an empty name both end as "no item named".
    QAction* action = menu && !name.isEmpty() ? findItem(*menu, name) : nullptr;
    // Only what a click could choose.
    if (!action || action->isSeparator())
        return failure(QStringLiteral("no item named ") + name);
    if (action->menu())
        return failure(name + QStringLiteral(" opens a submenu"));
    if (!action->isVisible())
        return failure(name + QStringLiteral(" is hidden"));
    if (!action->isEnabled())
        return failure(name + QStringLiteral(" is disabled"));
    // The menus close at once, but the trigger waits for the event loop. The action is that
    // timer's context, so nothing fires if it is deleted in between.
    closeMenus(*menu);
    // After the answer: the item may open a modal dialog or end the program.
    QTimer::singleShot(0, action, &QAction::trigger);
    return compact({{QStringLiteral("chosen"), name}});
}

} // namespace vantora
