/*
 * Turns each method into one blocking D-Bus call to the test interface inside the shell, made
 * through call(), which sets the time limit and throws on anything but a normal reply. The client
 * has a bus connection of its own, opened in the constructor. Positions and flags come back as
 * plain reply values, while the state and the frame log come as JSON text that is parsed here.
 */
#include "ShellTestClient.h"

#include "BusConnection.h"

#include <QDBusConnection>

#include <stdexcept>

namespace vantora::e2e {

namespace {

constexpr char objectPath[] = "/app/halcott/Vantora/ShellTest";
constexpr char interfaceName[] = "app.halcott.Vantora.ShellTest";

} // namespace

// Throws when the bus cannot be reached, so a client that exists did connect. It does not check
// that the test interface is there yet; a call made too early throws instead.
ShellTestClient::ShellTestClient(const std::string& busAddress)
    : bus_(std::make_unique<BusConnection>(busAddress))
{
    if (!(*bus_)->isConnected())
        throw std::runtime_error("cannot reach the session bus at " + busAddress + ": "
                                 + (*bus_)->lastError().message().toStdString());
}

// Defined here because the header merely declares BusConnection, and unique_ptr needs the complete
// type to delete it.
ShellTestClient::~ShellTestClient() = default;

QDBusMessage ShellTestClient::call(const char* method, const QVariantList& args, std::chrono::milliseconds timeout)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(busName), QString::fromLatin1(objectPath),
                                                          QString::fromLatin1(interfaceName),
                                                          QString::fromLatin1(method));
    message.setArguments(args);
    const QDBusMessage reply = (*bus_)->call(message, QDBus::Block, int(timeout.count()));
    // A timeout also arrives as an error message, so it throws here just like a refusal.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error(std::string("the shell's test interface refused ") + method + ": "
                                 + reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString());
    return reply;
}

std::pair<double, double> ShellTestClient::movePointer(double x, double y)
{
    const QDBusMessage reply = call("MovePointer", {x, y}, std::chrono::seconds(5));
    return {reply.arguments().value(0).toDouble(), reply.arguments().value(1).toDouble()};
}

void ShellTestClient::button(unsigned button, bool pressed)
{
    call("Button", {button, pressed}, std::chrono::seconds(5));
}

void ShellTestClient::click(unsigned button)
{
    // this-> is needed because the parameter hides the method of the same name.
    this->button(button, true);
    this->button(button, false);
}

void ShellTestClient::key(unsigned keyval, bool pressed)
{
    call("Key", {keyval, pressed}, std::chrono::seconds(5));
}

// For Control, Alt and i, this presses Control, Alt, i and releases i, Alt, Control, so the
// modifiers are still held while the last key goes down and up.
void ShellTestClient::chord(std::initializer_list<unsigned> keyvals)
{
    for (const unsigned keyval : keyvals)
        key(keyval, true);
    for (auto it = std::rbegin(keyvals); it != std::rend(keyvals); ++it)
        key(*it, false);
}

bool ShellTestClient::screenshot(const std::filesystem::path& png)
{
    return call("Screenshot", {QString::fromStdString(png.string())}, std::chrono::seconds(30))
        .arguments()
        .value(0)
        .toBool();
}

// Text that is not JSON, an empty one included, makes parse throw.
nlohmann::json ShellTestClient::state()
{
    const QString text = call("State", {}, std::chrono::seconds(5)).arguments().value(0).toString();
    return nlohmann::json::parse(text.toStdString());
}

// The bus waits 5 seconds longer than the shell does, 15 against 10 by default, so that the shell
// can answer false itself before the call would time out and throw.
bool ShellTestClient::quiet(std::chrono::milliseconds idle, std::chrono::milliseconds timeout)
{
    return call("Quiet", {unsigned(idle.count()), unsigned(timeout.count())}, timeout + std::chrono::seconds(5))
        .arguments()
        .value(0)
        .toBool();
}

void ShellTestClient::startFrameLog()
{
    call("StartFrameLog", {}, std::chrono::seconds(5));
}

nlohmann::json ShellTestClient::takeFrameLog()
{
    const QString text = call("TakeFrameLog", {}, std::chrono::seconds(20)).arguments().value(0).toString();
    return nlohmann::json::parse(text.toStdString());
}

// Returns when the shell has answered the request, which can be before the error is raised, so a
// caller has to wait for its trace in the log.
void ShellTestClient::throwLater(const std::string& message)
{
    call("ThrowLater", {QString::fromStdString(message)}, std::chrono::seconds(5));
}

} // namespace vantora::e2e
