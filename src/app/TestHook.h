#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QLocalServer>
#include <QObject>

class QLocalSocket;

namespace vantora {

class AppDelegate;

// The end-to-end tests' way into the running program, built into test builds
// only: a local socket that answers each request line with one line of JSON.
//   menu           the tray menu: whether it is shown and its window, then
//                  every item by name with its text, state, shortcut as the
//                  menu shows it and, while shown, its place in the menu
//                  window; submenus within
//   choose <name>  closes the open menus and chooses the item, as a click
//                  on it would
//   overlays       the identify overlays: window, title and subtitle
// The tests find menu items by name, so that a change of order or look does
// not send a click to the wrong item.
class TestHook : public QObject
{
    Q_OBJECT

public:
    // Names the socket's path; the hook stays closed without it.
    static constexpr char pathVariable[] = "VANTORA_TEST_HOOK";

    explicit TestHook(AppDelegate& delegate, QObject* parent = nullptr);

    void listenFromEnvironment();
    bool listen(const QString& path);

    // The answer to one request, without its line feed.
    QByteArray answer(const QByteArray& request);

private:
    void accept();
    void serve(QLocalSocket& socket);
    QByteArray choose(const QString& name);
    QJsonArray badges() const;

    AppDelegate& delegate_;
    QLocalServer server_;
};

} // namespace vantora
