#pragma once

#include <QDBusMessage>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace vantora::e2e {

class BusConnection;

// Key symbols the tests press (X11 keysyms, which Clutter shares).
namespace keysym {
constexpr unsigned escape = 0xff1b;
constexpr unsigned controlL = 0xffe3;
constexpr unsigned altL = 0xffe9;
constexpr unsigned superL = 0xffeb;
constexpr unsigned i = 0x0069;
} // namespace keysym

// The test-only interface a test build of the extension serves inside the
// shell (gnome-shell/src/testing.js): a virtual pointer and keyboard, the
// stage as a picture, and what the extension shows as data. Every call
// throws with the bus's error when the shell refuses or does not answer.
class ShellTestClient
{
public:
    static constexpr char busName[] = "app.halcott.Vantora.ShellTest";

    explicit ShellTestClient(const std::string& busAddress);
    ~ShellTestClient();

    ShellTestClient(const ShellTestClient&) = delete;
    ShellTestClient& operator=(const ShellTestClient&) = delete;

    // Where the shell has the pointer once it has taken the move, in the
    // stage's logical pixels (it keeps the pointer on the monitors).
    std::pair<double, double> movePointer(double x, double y);
    // Clutter's numbers: 1 left, 2 middle, 3 right.
    void button(unsigned button, bool pressed);
    void click(unsigned button = 1);
    void key(unsigned keyval, bool pressed);
    // Presses the keys in order and lets them go in reverse, as fingers do.
    void chord(std::initializer_list<unsigned> keyvals);
    // The whole stage as PNG, written by the shell's user.
    bool screenshot(const std::filesystem::path& png);
    // pointer {x, y, modifiers}, stage {width, height}, scaleFactor,
    // overview, monitors [{index, x, y, width, height, scale, primary}], and
    // the extension's layers: badges, cards, menu.
    nlohmann::json state();
    // True once the stage has painted nothing for idle; false when timeout
    // passed first.
    bool quiet(std::chrono::milliseconds idle = std::chrono::milliseconds(300),
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every stage view's frames from startFrameLog() on, as TakeFrameLog in
    // gnome-shell/src/testing.js describes them; taking it ends the log.
    void startFrameLog();
    nlohmann::json takeFrameLog();
    // An uncaught error in the shell a moment later.
    void throwLater(const std::string& message);

private:
    QDBusMessage call(const char* method, const QVariantList& args, std::chrono::milliseconds timeout);

    std::unique_ptr<BusConnection> bus_;
};

} // namespace vantora::e2e
