#pragma once

#include <QString>

namespace vantora {

class Defaults;

// The random number that tells installations apart in the reports, kept under
// "installID". Made the first time it is read and never replaced afterwards,
// not even when consent is withdrawn.
namespace InstallID {

// The stored text as it stands, or a new lower-case version 4 UUID.
QString value(Defaults& defaults);

} // namespace InstallID

} // namespace vantora
