/*
 * Runs the program on a virtual X server and observes it from outside, through its windows, their
 * pixels, its logs and its settings file. The display must be started first, because the input,
 * the desktop and the program's environment are all made from it; launchApp then returns once a
 * tray icon is up. Nearly everything after that is polled with a time limit, and helpers that
 * can't go on throw with what they saw. Menu helpers join two views of one menu: the rows found in
 * its pixels and the item description from trayMenu(). When a test has failed, TearDown saves a
 * screenshot and the logs.
 */
#include "E2eTest.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace vantora::e2e {

// Each is width, height, x and y: side by side with their tops level, the third starting at 1920 +
// 1280 = 3200.
const std::vector<MonitorPlacement> threeMonitors{
    {1920, 1080, 0, 0},
    {1280, 1024, 1920, 0},
    {1024, 768, 3200, 0},
};

const std::vector<Rgb> cardPalette{
    {0, 122, 255}, {255, 45, 85}, {255, 149, 0}, {52, 199, 89}, {175, 82, 222}, {48, 176, 199}, {255, 204, 0}, {88, 86, 214},
};

std::filesystem::path appPath()
{
    // The environment variable wins over the path built in, and an empty one counts as not set.
    if (const char* path = std::getenv("VANTORA_E2E_APP"); path && *path)
        return path;
    return VANTORA_E2E_APP;
}

namespace {

// The error text in waitForTrayIcon spells out these 20 s, and the one in waitForMenu the 5 s
// below, so change them together.
constexpr auto appStartTimeout = 20s;
constexpr auto menuTimeout = 5s;

// Copies logs from all subfolders into one flat folder, so of two files with the same name the
// later one stays. A source folder that does not exist is simply passed over.
void copyLogs(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ignored;
    if (!std::filesystem::is_directory(from, ignored))
        return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from, ignored)) {
        const auto name = entry.path().filename().string();
        if (entry.is_regular_file() && (entry.path().extension() == ".log" || name == "xorg.out"))
            std::filesystem::copy_file(entry.path(), to / name, std::filesystem::copy_options::overwrite_existing,
                                       ignored);
    }
}

} // namespace

void E2eTest::TearDown()
{
    // Still set when a test ended between holdCaptureKey and releaseCaptureKey, or when the former
    // threw.
    if (!heldKey_.empty())
        input().xdotool({"keyup", heldKey_});
    if (!HasFailure())
        return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would turn into subfolders: "A/B.C/0"
    // becomes "A_B.C_0".
    std::replace(name.begin(), name.end(), '/', '_');
    const auto dir = std::filesystem::path(VANTORA_E2E_ARTIFACTS) / name;
    std::error_code ignored;
    // Clears what an earlier failure of the same test left, so files of two runs never mix.
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir, ignored);
    // The X server may be what failed, so a screenshot that can't be taken must not keep the logs
    // from being saved.
    try {
        if (display_)
            display_->screenshot(dir / "screen.png");
    } catch (const std::exception& e) {
        std::cout << "no screenshot: " << e.what() << "\n";
    }
    copyLogs(home_.logDir(), dir);
    // A test can fail before it has a desktop, a display or a program, hence the checks.
    if (desktop_)
        copyLogs(desktop_->dir(), dir);
    if (display_)
        copyLogs(display_->dir(), dir);
    if (app_)
        std::cout << "The program's output:\n" << app_->logs();
    std::cout << "Screenshot and logs: " << dir.string() << "\n";
}

void E2eTest::startXorg(const std::vector<MonitorPlacement>& monitors)
{
    display_ = VirtualDisplay::startXorg(monitors);
    // Input is tied to one display, so it is replaced together with it.
    input_ = std::make_unique<Input>(*display_);
}

void E2eTest::startXvfb(const std::vector<MonitorPlacement>& monitors, std::size_t withOutput)
{
    display_ = VirtualDisplay::startXvfb(monitors, withOutput);
    input_ = std::make_unique<Input>(*display_);
}

void E2eTest::startDesktop(DesktopOptions options)
{
    desktop_ = std::make_unique<Desktop>(*display_, options);
}

namespace {

// Whether a user other than the owner may reach the file and use it as
// needed: every folder above it searchable by all.
bool othersReach(const std::filesystem::path& file, std::filesystem::perms need)
{
    using std::filesystem::perms;
    std::error_code error;
    // Made absolute first, since the parents of a relative path would end before the root.
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    // All the bits asked for must be there, not just one of them.
    if (error || (std::filesystem::status(absolute, error).permissions() & need) != need)
        return false;
    // For /a/b/file this checks /a/b, /a and then /.
    for (auto folder = absolute.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if ((std::filesystem::status(folder, error).permissions() & perms::others_exec) == perms::none)
            return false;
        // The root is its own parent, so without this the loop would not end.
        if (folder == folder.root_path())
            break;
    }
    return true;
}

} // namespace

// Returns why it can't be done, or nothing once it is set up. Call it before launchApp, which
// passes user_ on to the program.
std::optional<std::string> E2eTest::runAsOtherUser(const std::vector<std::filesystem::path>& readFiles)
{
    using std::filesystem::perms;
    if (!othersReach(appPath(), perms::others_exec))
        return appPath().string() + " cannot be run by another user (a folder above it is private)";
    for (const auto& file : readFiles) {
        if (!othersReach(file, perms::others_read))
            return file.string() + " cannot be read by another user (a folder above it is private)";
    }
    // Changes begin only after every check has passed, so a refusal leaves the home and the user
    // as they were.
    user_ = OtherUser{};
    home_.handOverTo(*user_);
    return std::nullopt;
}

// Entries in extra override those of the home. The result is kept in appEnv_, so that restartApp
// and runApp use the same environment. The first run is named "vantora", the next "vantora-2".
App& E2eTest::launchApp(const Environment& extra, std::vector<std::string> args)
{
    appEnv_ = home_.environment(*display_);
    for (const auto& [name, value] : extra)
        appEnv_[name] = value;
    // Each run logs to files of its own.
    const std::string name = launches_++ == 0 ? "vantora" : "vantora-" + std::to_string(launches_);
    app_ = std::make_unique<App>(appPath(), home_, appEnv_, name, std::move(args), user_);
    waitForTrayIcon();
    return *app_;
}

App& E2eTest::restartApp()
{
    // Stopped explicitly, because the assignment further down creates the new App before it
    // destroys the old one.
    app_->process().stop();
    // An icon left from the old run would satisfy waitForTrayIcon at once, before the new one has
    // drawn anything.
    if (!waitUntil([&] { return badges().empty() && trayIcons().empty(); }, 5s))
        throw std::runtime_error("the program's windows outlived it");
    // Home, environment and user carry over, but not the arguments: a program launched with an
    // option restarts without it.
    app_ = std::make_unique<App>(appPath(), home_, appEnv_, "vantora-" + std::to_string(++launches_),
                                 std::vector<std::string>{}, user_);
    waitForTrayIcon();
    return *app_;
}

// Leaves app_ alone and does not wait for anything; the caller owns the copy. It shares the home
// but gets none of the extra variables given to launchApp.
std::unique_ptr<App> E2eTest::launchSecondCopy(const std::string& name, const VirtualDisplay* on)
{
    return std::make_unique<App>(appPath(), home_, home_.environment(on ? *on : *display_), name);
}

std::unique_ptr<App> E2eTest::runApp(const std::string& name, std::vector<std::string> args, const Environment& extra)
{
    // Takes the launched program's environment if there is one, so the run can find it; before any
    // launch it starts from the home's.
    Environment env = appEnv_.empty() ? home_.environment(*display_) : appEnv_;
    for (const auto& [variable, value] : extra)
        env[variable] = value;
    return std::make_unique<App>(appPath(), home_, env, name, std::move(args));
}

WindowInfo E2eTest::waitForTrayIcon()
{
    std::vector<WindowInfo> icons;
    // The result is not needed, as icons holds the last look. The wait also ends when the program
    // does, so a crash at start is reported without using up the 20 s.
    waitUntil(
        [&] {
            icons = trayIcons();
            return !icons.empty() || !app_->process().running();
        },
        appStartTimeout);
    if (icons.empty()) {
        const std::string state = app_->process().running()
            ? "no tray icon within 20 s"
            : "the program ended with " + app_->process().status()->describe();
        // Lists every window below the root with its parent, to show where an icon went if it did
        // not reach the tray.
        std::ostringstream windows;
        for (const WindowInfo& w : x().descendants(x().root()))
            windows << "  " << w << " in 0x" << std::hex << w.parent << std::dec << "\n";
        throw std::runtime_error(state + "\n" + app_->logs() + "windows:\n" + windows.str());
    }
    return icons.front();
}

// Overlays and badges are told apart by window title alone, and only viewable ones count, so a
// hidden window is the same as none.
std::vector<WindowInfo> E2eTest::overlays()
{
    return x().viewableTopLevels("Vantora Identify");
}

std::vector<WindowInfo> E2eTest::badges()
{
    return x().viewableTopLevels("Vantora Badge");
}

// Waits until a monitor has exactly one badge that has stopped moving. A badge belongs to the
// monitor that holds its centre, even if its edge reaches over the next.
std::optional<WindowInfo> E2eTest::settledBadgeOn(const Rect& monitor)
{
    const auto on = [&]() -> std::optional<WindowInfo> {
        std::optional<WindowInfo> found;
        for (WindowInfo& b : badges()) {
            if (!monitor.contains(b.geometry.centerX(), b.geometry.centerY()))
                continue;
            // Two badges on one monitor count as none, so the wait goes on until one has left.
            if (found)
                return std::nullopt;
            found = std::move(b);
        }
        return found;
    };
    std::optional<WindowInfo> last;
    const bool settled = waitUntil(
        [&] {
            const std::optional<WindowInfo> now = on();
            // Settled means two looks in a row, 100 ms apart, with the same window at the same
            // place. A look that finds nothing clears last, and the comparison starts again.
            const bool same = now && last && now->id == last->id && now->geometry == last->geometry;
            last = now;
            return same;
        },
        5s, 100ms);
    return settled ? last : std::nullopt;
}

// Holds the key down until the badge is the window under the pointer. The point has to lie on the
// badge; releaseCaptureKey ends the hold.
void E2eTest::holdCaptureKey(const std::string& key, const WindowInfo& badge, int px, int py)
{
    input().moveTo(px, py);
    input().xdotool({"keydown", key});
    // Noted before the wait below, which can throw, so that TearDown still lets the key go.
    heldKey_ = key;
    // The server finds the window under the pointer anew when the pointer
    // moves, so a small step back and forth shows the change.
    int step = 0;
    const bool takes = waitUntil(
        [&] {
            // The lowest bit of the counter alternates, so the pointer goes to px + 1, px, px + 1
            // and so on.
            input().moveTo(px + (++step & 1), py);
            return x().windowUnderPointer() == badge.id;
        },
        5s, 50ms);
    if (!takes)
        throw std::runtime_error("the badge did not take input with " + key + " held");
    // The loop may have stopped one pixel to the right, and a drag has to start from the exact
    // point.
    input().moveTo(px, py);
}

void E2eTest::releaseCaptureKey()
{
    input().xdotool({"keyup", heldKey_});
    // Keeps TearDown from lifting the key a second time.
    heldKey_.clear();
}

void E2eTest::altDrag(const WindowInfo& badge, int dx, int dy)
{
    // Grabs the badge 10 pixels in from its left edge, at half its height.
    const int x0 = badge.geometry.x + 10, y0 = badge.geometry.centerY();
    holdCaptureKey("alt", badge, x0, y0);
    // The program takes the pointer's place when it handles the press, not
    // the press's own place: moving on before that would shift the grab.
    std::vector<std::string> steps{"mousedown", "1", "sleep", "0.3"};
    constexpr int count = 8;
    // Multiplying before dividing makes the last step land exactly on the target: for dx = 30 the
    // first step is 3 and the eighth is 30, where adding 30 / 8 each time would stop at 24.
    for (int i = 1; i <= count; ++i) {
        steps.insert(steps.end(), {"mousemove", std::to_string(x0 + dx * i / count),
                                   std::to_string(y0 + dy * i / count), "sleep", "0.03"});
    }
    steps.insert(steps.end(), {"mouseup", "1"});
    // The whole drag is one xdotool run, so the pauses have to be sleep commands within it. The
    // button comes up before the key does.
    input().xdotool(steps);
    releaseCaptureKey();
}

// Gives nothing when the key is absent or is not an array of two; elements that are not numbers
// make get throw.
std::optional<std::pair<double, double>> savedOffset(const nlohmann::json& defaults, const std::string& key)
{
    const auto it = defaults.find("badgeOffset." + key);
    if (it == defaults.end() || !it->is_array() || it->size() != 2)
        return std::nullopt;
    return std::pair{(*it)[0].get<double>(), (*it)[1].get<double>()};
}

std::filesystem::path E2eTest::defaultsFile() const
{
    return home_.configHome() / "vantora" / "defaults.json";
}

// Replaces the whole file, so keys missing from values are lost. To change one setting, begin with
// what defaults() returns.
void E2eTest::writeDefaults(const nlohmann::json& values) const
{
    std::filesystem::create_directories(defaultsFile().parent_path());
    std::ofstream(defaultsFile()) << values.dump(2) << "\n";
}

nlohmann::json E2eTest::defaults() const
{
    const std::string text = readFile(defaultsFile());
    // The parser throws on empty text, so an empty result is read as no settings.
    if (text.empty())
        return nlohmann::json::object();
    return nlohmann::json::parse(text);
}

std::set<std::uint32_t> E2eTest::mappedWindows()
{
    std::set<std::uint32_t> ids;
    for (const WindowInfo& w : x().topLevelWindows()) {
        if (w.viewable)
            ids.insert(w.id);
    }
    return ids;
}

E2eTest::OpenMenu E2eTest::openTrayMenu()
{
    const WindowInfo icon = waitForTrayIcon();
    // Taken once the icon is up and before the click, so the icon is not new to waitForMenu but
    // the menu is.
    const auto before = mappedWindows();
    const int cx = icon.geometry.centerX(), cy = icon.geometry.centerY();
    input().click(cx, cy);
    return waitForMenu(before, std::pair{cx, cy}, "a click on the tray icon");
}

// Finds the window that opened since before was taken, then waits until it is painted. The
// snapshot must therefore come ahead of the action that opens the menu. With no point in at, a new
// popup counts wherever it is.
E2eTest::OpenMenu E2eTest::waitForMenu(const std::set<std::uint32_t>& before, std::optional<std::pair<int, int>> at,
                                       const std::string& after)
{
    // Badges mapped late in the launch are new windows too, but sit elsewhere
    // (and are only 40 high); only when nothing opens at the point is any
    // other new window taken, for the test to report where it went.
    OpenMenu menu;
    const auto popup = [&](bool atPointer) -> std::optional<WindowInfo> {
        for (WindowInfo& w : x().topLevelWindows()) {
            const Rect& g = w.geometry;
            // The window is grown by 4 pixels on each side, so a menu that opens right beside the
            // click still counts as being at it.
            const bool near = at && Rect{g.x - 4, g.y - 4, g.width + 8, g.height + 8}.contains(at->first, at->second);
            if (w.viewable && w.overrideRedirect && w.wmClass == "vantora" && w.name != "Vantora Identify"
                && g.width > 40 && g.height > 40 && !before.count(w.id) && (near || !atPointer))
                return w;
        }
        return std::nullopt;
    };
    auto window = waitFor([&] { return popup(at.has_value()); }, menuTimeout);
    // A single look, with no further wait: the time for a menu to open has already passed.
    if (!window)
        window = popup(false);
    if (!window)
        throw std::runtime_error("no menu appeared after " + after);
    menu.window = *window;

    // Mapped is not painted: wait until two grabs agree and show items.
    Image previous;
    // The first grab is compared with an empty image, so at least two are needed. An unpainted
    // window can be stable too, which is why three rows besides separators are also required.
    const bool painted = waitUntil(
        [&] {
            Image now = x().grab(menu.window.geometry);
            const bool stable = now.pixels == previous.pixels;
            previous = std::move(now);
            if (!stable)
                return false;
            menu.rows = menuRows(previous);
            return std::count_if(menu.rows.begin(), menu.rows.end(), [](const MenuRow& r) { return !r.separator; }) >= 3;
        },
        menuTimeout, 40ms);
    if (!painted)
        throw std::runtime_error("the menu was not painted within 5 s");
    // The very grab the rows were found in, so row positions and pixels belong together.
    menu.image = std::move(previous);
    return menu;
}

namespace {

// Searches depth first, entering a submenu right after the item that holds it, and returns the
// first match. Each item it reaches must have a name, or at() throws.
std::optional<nlohmann::json> findItem(const nlohmann::json& menu, const std::string& name)
{
    for (const nlohmann::json& item : menu.at("items")) {
        if (item.at("name") == name)
            return item;
        if (item.contains("menu")) {
            if (auto inside = findItem(item["menu"], name))
                return inside;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<nlohmann::json> E2eTest::menuItem(const std::string& name)
{
    return findItem(trayMenu(), name);
}

// Compares window ids, as waitForMenu only knows that some popup of the program is new.
bool E2eTest::isTrayMenu(const OpenMenu& menu)
{
    const nlohmann::json tray = trayMenu();
    return tray.at("shown") == true && tray.at("window") == menu.window.id;
}

Rect E2eTest::itemPlace(const std::string& name)
{
    const auto item = menuItem(name);
    if (!item || !item->contains("rect"))
        throw std::runtime_error("the open menu shows no item " + name);
    const nlohmann::json& r = (*item)["rect"];
    // Position and size are relative to the menu's window, not to the screen; clickItem adds the
    // window's origin.
    return {r[0], r[1], r[2], r[3]};
}

// Links the reported item to the row found in the pixels by the row's centre. The lower edge is
// excluded, so of two adjoining items only one can match: an item at 40 with height 20 takes
// centres 40 to 59.
MenuRow E2eTest::rowOf(const OpenMenu& menu, const std::string& name)
{
    const Rect place = itemPlace(name);
    const auto row = std::find_if(menu.rows.begin(), menu.rows.end(), [&](const MenuRow& r) {
        return !r.separator && r.centerY() >= place.y && r.centerY() < place.bottom();
    });
    if (row == menu.rows.end())
        throw std::runtime_error("nothing drawn where the menu has " + name);
    return *row;
}

void E2eTest::clickItem(const OpenMenu& menu, const std::string& name)
{
    const Rect place = itemPlace(name);
    const Rect& m = menu.window.geometry;
    input().click(m.x + place.centerX(), m.y + place.centerY());
}

// Opens the menu with a real click but makes the choice through the hook, so the pointer never has
// to travel to the item. Use clickItem where the click itself is under test.
void E2eTest::chooseItem(const std::string& name)
{
    const OpenMenu menu = openTrayMenu();
    hook().ask("choose " + name);
    if (!waitForMenuToClose(menu, menuTimeout))
        throw std::runtime_error("the menu stayed open after choosing " + name);
}

bool E2eTest::waitForMenuToClose(const OpenMenu& menu, std::chrono::milliseconds timeout)
{
    return waitUntil(
        [&] {
            const auto w = x().window(menu.window.id);
            // A menu counts as closed whether its window was destroyed or only unmapped.
            return !w || !w->viewable;
        },
        timeout);
}

// Takes the commonest strongly coloured value as the card's colour, then measures how far it
// extends. The image starts at the corner of where, which turns the bounds into screen
// coordinates.
std::optional<CardSample> findCard(const Image& image, const Rect& where)
{
    constexpr int saturated = 80;
    std::unordered_map<std::uint32_t, std::size_t> counts;
    std::uint32_t best = 0;
    std::size_t bestCount = 0;
    for (const Rgb& p : image.pixels) {
        // Black, white and greys have little chroma, so text and plain backgrounds can't win the
        // count.
        if (p.chroma() < saturated)
            continue;
        // Packs the colour into 24 bits: 255, 149, 0 becomes 0xff9500.
        const std::uint32_t key = std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | std::uint32_t(p.b);
        if (const std::size_t n = ++counts[key]; n > bestCount) {
            bestCount = n;
            best = key;
        }
    }
    if (bestCount == 0)
        return std::nullopt;

    CardSample card;
    card.colour = {int(best >> 16 & 0xff), int(best >> 8 & 0xff), int(best & 0xff)};
    // The card's extent in its own colour, so nothing else coloured on screen
    // (a badge, say) widens it.
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            // Allows a total difference of 60 over the three channels, so slightly blended shades
            // of the card are included.
            if (std::abs(p.r - card.colour.r) + std::abs(p.g - card.colour.g) + std::abs(p.b - card.colour.b) > 60)
                continue;
            ++card.pixels;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    // Both ends are pixels of the card, hence the + 1: columns 10 to 19 are 10 wide. The winning
    // colour matches itself, so there is always at least one pixel here.
    card.bounds = {where.x + x0, where.y + y0, x1 - x0 + 1, y1 - y0 + 1};
    return card;
}

// Gives the local date the given number of days from today, negative for the past.
std::string dayStamp(int days)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_mday += days;
    tm.tm_hour = 12; // away from daylight-saving gaps
    // Brings the fields back into range after the addition: 32 January becomes 1 February.
    std::mktime(&tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// Counts orange pixels in the given area, whose bottom and right are excluded. It must lie inside
// the image, as nothing is clamped here.
int orangePixels(const Image& image, int top, int bottom, int left, int right)
{
    const double warning = Rgb{255, 149, 0}.hue();
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Rgb p = image.at(x, y);
            // Compares hue rather than the exact colour, so darker or paler orange at a blended
            // edge counts, while the chroma limit leaves out greyish text.
            n += p.chroma() >= 120 && hueDistance(p.hue(), warning) <= 15 ? 1 : 0;
        }
    }
    return n;
}

} // namespace vantora::e2e
