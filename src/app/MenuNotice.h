#pragma once

#include <QString>

class QAction;
class QObject;

namespace vantora {

// The warning item of the tray menu: disabled, with an orange warning
// triangle, since exported tray menus cannot carry text colour.
namespace MenuNotice {

QAction* item(const QString& text, QObject* parent);

// Whether an item is such a notice.
bool isNotice(const QAction& action);

} // namespace MenuNotice

} // namespace vantora
