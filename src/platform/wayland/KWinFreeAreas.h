#pragma once

#include "platform/wayland/FreeAreaSource.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

class QDBusMessage;

namespace vantora {

class KWinCallback;
class KWinScript;

// KWin's free areas, as its own placement of windows knows them: a script
// of ours run once per question tells them over D-Bus, and is unloaded.
class KWinFreeAreas final : public QObject, public FreeAreaSource
{
    Q_OBJECT

public:
    explicit KWinFreeAreas(QDBusConnection bus, QObject* parent = nullptr);
    ~KWinFreeAreas() override;

    void ask(Answer answer) override;

    // The areas of the script's report, "x,y,w,h,x,y,w,h" per screen (its
    // whole rectangle, then the part windows are placed in), joined by ";".
    // None for a report that is not one.
    static std::vector<Area> areasOf(const QString& report);

private:
    void run();
    void answered(const QDBusMessage& message);
    void deliver(std::vector<Area> areas);

    QDBusConnection bus_;
    QString objectPath_;
    std::unique_ptr<KWinCallback> receiver_;
    std::unique_ptr<KWinScript> script_;
    // Who waits for the run now going, and who asked since it began.
    std::vector<Answer> waiting_;
    std::vector<Answer> next_;
    bool running_ = false;
    int runs_ = 0;
};

} // namespace vantora
