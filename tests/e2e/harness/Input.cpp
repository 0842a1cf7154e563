/*
 * Turns pointer and key actions into xdotool command lines. Each call runs one xdotool process in
 * the display's environment, waits up to 10 s for it, and throws unless it exits with 0.
 */
#include "Input.h"

#include "VirtualDisplay.h"

#include <stdexcept>

namespace vantora::e2e {

Input::Input(const VirtualDisplay& display)
    : env_(display.environment())
{
}

void Input::moveTo(int x, int y)
{
    xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

void Input::click(int x, int y, int button)
{
    // Move and click share one command line, so xdotool performs them in order within a single
    // run.
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void Input::key(const std::string& keys)
{
    xdotool({"key", keys});
}

void Input::xdotool(const std::vector<std::string>& args)
{
    SpawnOptions options;
    options.args = args;
    options.env = env_;
    const ExitStatus status = Process::run("xdotool", std::move(options), 10s);
    if (!status.exitedWith(0)) {
        std::string command = "xdotool";
        for (const auto& a : args)
            command += " " + a;
        throw std::runtime_error(command + " failed with " + status.describe());
    }
}

} // namespace vantora::e2e
