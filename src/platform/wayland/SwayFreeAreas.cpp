/*
 * Asks sway for its workspaces and turns each visible one into an area of its output's name and
 * rectangle.
 */
#include "platform/wayland/SwayFreeAreas.h"

#include "platform/wayland/SwayIpc.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vantora {

namespace {

constexpr std::uint32_t getWorkspaces = 1;

// A missing or non-numeric field counts as 0.
QRect rectOf(const QJsonValue& rect)
{
    return {rect[QLatin1String("x")].toInt(), rect[QLatin1String("y")].toInt(), rect[QLatin1String("width")].toInt(),
            rect[QLatin1String("height")].toInt()};
}

} // namespace

SwayFreeAreas::SwayFreeAreas(const QString& socketPath)
    : ipc_(std::make_unique<SwayIpc>(socketPath))
{
}

// Defined here, where SwayIpc is complete: the header only declares it.
SwayFreeAreas::~SwayFreeAreas() = default;

void SwayFreeAreas::ask(Answer answer)
{
    ipc_->request(getWorkspaces, {}, [answer = std::move(answer)](std::optional<QJsonDocument> reply) {
        std::vector<Area> areas;
        if (reply && reply->isArray()) {
            for (const QJsonValue& workspace : reply->array()) {
                if (workspace[QLatin1String("visible")].toBool())
                    areas.push_back({workspace[QLatin1String("output")].toString(), {}, rectOf(workspace[QLatin1String("rect")])});
            }
        }
        // A failed or malformed reply answers too, with no areas.
        answer(std::move(areas));
    });
}

} // namespace vantora
