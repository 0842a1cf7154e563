/*
 * Runs a modal warning box with a single OK button and returns once it is closed.
 */
#include "presentation/Alert.h"

#include <QMessageBox>

namespace vantora::Alert {

void warn(const QString& message, const QString& informativeText)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vantora"), message, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    box.exec();
}

} // namespace vantora::Alert
