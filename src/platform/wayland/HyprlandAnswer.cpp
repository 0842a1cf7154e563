#include "platform/wayland/HyprlandAnswer.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace vantora::HyprlandAnswer {

namespace {

// Far beyond any arrangement of screens; larger is a broken answer, and
// would overflow the integer arithmetic of the geometry above.
constexpr double limit = 1e6;

std::optional<QPointF> checked(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > limit || std::abs(y) > limit)
        return std::nullopt;
    return QPointF(x, y);
}

std::optional<QPointF> fromJson(QByteArrayView answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer.toByteArray());
    const QJsonValue x = document[QLatin1String("x")];
    const QJsonValue y = document[QLatin1String("y")];
    if (!document.isObject() || !x.isDouble() || !y.isDouble())
        return std::nullopt;
    return checked(x.toDouble(), y.toDouble());
}

} // namespace

std::optional<QPointF> cursorPosition(QByteArrayView answer)
{
    const QString text = QString::fromUtf8(answer).trimmed();
    if (text.startsWith(QLatin1Char('{')))
        return fromJson(answer);
    // Numbers only in plain notation: "nan", "inf" and exponents are no
    // position.
    static const QRegularExpression plain(QStringLiteral(R"(^(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)$)"));
    const QRegularExpressionMatch match = plain.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return checked(match.captured(1).toDouble(), match.captured(2).toDouble());
}

QString socketPath(const QString& runtimeDir, const QString& signature,
                   const std::function<bool(const QString&)>& exists)
{
    // The signature comes from the environment: it names one folder, never
    // a way out of it.
    if (signature.isEmpty() || signature.contains(QLatin1Char('/')) || signature == QLatin1String("..")
        || signature == QLatin1String("."))
        return {};
    const QString tail = QStringLiteral("/hypr/%1/.socket.sock").arg(signature);
    if (!runtimeDir.isEmpty() && exists(runtimeDir + tail))
        return runtimeDir + tail;
    if (exists(QStringLiteral("/tmp") + tail))
        return QStringLiteral("/tmp") + tail;
    return {};
}

QString socketFromEnvironment()
{
    return socketPath(qEnvironmentVariable("XDG_RUNTIME_DIR"), qEnvironmentVariable("HYPRLAND_INSTANCE_SIGNATURE"),
                      [](const QString& path) { return QFileInfo::exists(path); });
}

} // namespace vantora::HyprlandAnswer
