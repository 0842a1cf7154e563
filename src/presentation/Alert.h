#pragma once

#include <QString>

namespace vantora {

// Failures the user must know about: a modal warning with a short message and
// the error's own description, waited on until dismissed.
namespace Alert {

void warn(const QString& message, const QString& informativeText);

} // namespace Alert

} // namespace vantora
