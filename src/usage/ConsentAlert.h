#pragma once

#include "usage/UsageConsent.h"

#include <QString>

namespace vantora {

// The consent question, put only when the user asks for it from the menu.
namespace ConsentAlert {

// Shows the question modally and answers yes for "Share" and no for every
// other way out. Stores nothing.
UsageConsent ask();

// What the question says about the report; names the report server's host.
QString informativeText();

} // namespace ConsentAlert

} // namespace vantora
