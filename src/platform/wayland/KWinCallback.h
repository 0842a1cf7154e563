#pragma once

#include <QDBusVirtualObject>
#include <QString>

#include <functional>

namespace vantora {

// Where a script of ours running in KWin calls back (callDBus): takes its
// calls of one member off the bus whatever their signature, so that a
// malformed one is the owner's to judge rather than the toolkit's to refuse,
// and answers each at once (KWin keeps an unanswered call until it times
// out). Anyone on the bus can call: the handler checks the sender.
class KWinCallback final : public QDBusVirtualObject
{
public:
    using Handler = std::function<void(const QDBusMessage&)>;

    KWinCallback(QString interface, QString member, Handler handler);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return {}; }

    // Whether a name or path may go into a script's text: D-Bus names and
    // paths only, since anything else could change what the script does.
    static bool fitsInScript(const QString& text);

private:
    QString interface_;
    QString member_;
    Handler handler_;
};

} // namespace vantora
