#include "support/AlertWatcher.h"

#include <QApplication>
#include <QMessageBox>

namespace vantora::test {

AlertWatcher::AlertWatcher()
{
    connect(&timer_, &QTimer::timeout, this, &AlertWatcher::poll);
    timer_.start(5);
}

void AlertWatcher::poll()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        seen_.push_back({box->text(), box->informativeText(), int(box->icon())});
        box->accept();
    }
}

} // namespace vantora::test
