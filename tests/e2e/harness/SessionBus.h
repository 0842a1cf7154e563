#pragma once

#include "Process.h"
#include "TempDir.h"

#include <string>

namespace vantora::e2e {

// A session bus of the test's own (dbus-daemon), so nothing reaches the
// user's session; stopped with the object.
class SessionBus
{
public:
    SessionBus();

    const std::string& address() const { return address_; }
    // Ends the daemon now, as a session bus that goes away would.
    void stop() { daemon_.stop(); }

    // Runs gdbus against this bus; standard output and status.
    struct Result
    {
        ExitStatus status;
        std::string output;
    };
    Result gdbus(std::vector<std::string> args) const;

private:
    TempDir dir_;
    Process daemon_;
    std::string address_;
};

} // namespace vantora::e2e
