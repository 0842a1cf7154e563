#pragma once

#include "platform/PointerSource.h"
#include "platform/Throttle.h"

#include <QDBusConnection>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDBusMessage;

namespace vantora {

class KWinCallback;
class KWinScript;

// The pointer in a KWin session. KWin tells no Wayland client where the
// pointer is, but runs scripts: at start() one of our own is loaded into it,
// and sends this object the position over D-Bus whenever it changes, at most
// once per interval and the last position of a burst always, so nothing runs
// at rest. Only calls from the current owner of KWin's bus name count. KWin's
// scripts see no modifier keys, so the samples carry none.
class KWinPointer final : public PointerSource
{
    Q_OBJECT

public:
    // From KWin's logical coordinates (y down, origin at the top-left of the
    // layout) to the global space.
    using Converter = std::function<Point(QPointF)>;

    KWinPointer(QDBusConnection bus, Converter toGlobal, QObject* parent = nullptr);
    ~KWinPointer() override;

    PointerSample current() const override;
    bool knowsPosition() const override { return available_; }
    bool knowsModifiers() const override { return false; }
    void start() override;
    void stop() override;

    // The name the script is loaded under in KWin (at its last load), and
    // where its reports go.
    QString pluginName() const;
    QString objectPath() const { return objectPath_; }
    static QString interfaceName();

Q_SIGNALS:
    // The script could not be loaded; knowsPosition() is false from now on.
    void unavailable();

private:
    void handle(const QDBusMessage& message);
    QString scriptSource() const;
    void fail(const QString& why);
    void push();

    QDBusConnection bus_;
    Converter toGlobal_;
    QString pluginName_;
    QString objectPath_;
    std::unique_ptr<KWinCallback> receiver_;
    std::unique_ptr<KWinScript> script_;
    Throttle throttle_;
    PointerSample latest_;
    std::optional<PointerSample> pushed_;
    bool available_ = true;
    bool started_ = false;
    bool toldOfMalformed_ = false;
};

} // namespace vantora
