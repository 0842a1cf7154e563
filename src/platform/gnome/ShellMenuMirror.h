#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QMenu;

namespace vantora {

class ShellExtension;

// Keeps the extension's top-bar menu the program's menu, item for item: sent
// afresh once per burst of changes and whenever the extension comes; a
// choice there triggers the program's own item.
class ShellMenuMirror : public QObject
{
    Q_OBJECT

public:
    ShellMenuMirror(ShellExtension& extension, QMenu& menu, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QMenu& menu);
    void send();
    void activated(const QString& id);
    void opening();

    ShellExtension& extension_;
    QPointer<QMenu> menu_;
    QTimer send_;
};

} // namespace vantora
