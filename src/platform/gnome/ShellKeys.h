#pragma once

#include "platform/GlobalKeys.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <optional>

namespace vantora {

class ShellExtension;

// Global keys through GNOME Shell's own key bindings, held by the extension
// under names of its settings schema (which the user may bind to other
// keys); the fallback's while the extension does not run. Grabs move between
// the two as it comes and goes, each answered afresh.
class ShellKeys final : public QObject, public GlobalKeys
{
    Q_OBJECT

public:
    ShellKeys(ShellExtension& extension, GlobalKeys* fallback, QObject* parent = nullptr);
    ~ShellKeys() override;

    bool installHandler(Handler handler) override;
    void removeHandler() override;
    Ref grab(QKeyCombination combination, std::uint32_t id, Answered answered) override;
    void release(Ref ref) override;

    // The schema's name of the binding a combination stands for; absent for
    // combinations the extension does not offer.
    static std::optional<QString> bindingName(QKeyCombination combination);

private:
    struct Grab
    {
        QKeyCombination combination;
        std::uint32_t id = 0;
        Answered answered;
        std::optional<Ref> fallbackRef;
    };

    void presenceChanged();
    void grabOnFallback(Grab& grab);
    void sendHeld();
    void answered(const QString& name, const QString& state, const QString& detail);
    void pressed(const QString& name);

    ShellExtension& extension_;
    GlobalKeys* fallback_;
    Handler handler_;
    std::map<Ref, Grab> grabs_;
    Ref nextRef_ = 1;
    // The names held go to the extension once per turn of the event loop.
    QTimer send_;
};

} // namespace vantora
