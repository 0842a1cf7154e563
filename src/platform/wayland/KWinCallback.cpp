/*
 * Answers D-Bus calls of one interface and member by handing each to a handler, and checks text
 * before it is put into a KWin script.
 */
#include "platform/wayland/KWinCallback.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QRegularExpression>

namespace vantora {

KWinCallback::KWinCallback(QString interface, QString member, Handler handler)
    : interface_(std::move(interface))
    , member_(std::move(member))
    , handler_(std::move(handler))
{
}

bool KWinCallback::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != interface_
        || message.member() != member_)
        return false;
    handler_(message);
    if (message.isReplyRequired())
        connection.send(message.createReply());
    return true;
}

bool KWinCallback::fitsInScript(const QString& text)
{
    // At least one character is needed, so the empty baseService() of a closed connection is
    // turned down too.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:-]+$"));
    return plain.match(text).hasMatch();
}

} // namespace vantora
