/*
 * Looks at an X server from the outside through xcb: it lists windows, reads properties, captures
 * pixels and queries RandR, pointer and focus state. Its queries run over one connection and start
 * from the root window id, both set in the constructor. Window listings pass through describe(),
 * which turns bare ids into filled records and drops windows that have vanished, while screen
 * pixels come through grab(). Calls block until the server answers. A missing reply becomes an
 * empty result in most queries, but an exception where no sensible empty value exists.
 */
#include "XClient.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace vantora::e2e {

namespace {

// xcb allocates replies with malloc, so they are released with free and not with delete.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of a raw reply. A null pointer, which xcb returns for a failed request, stays
// null inside the holder, so callers test the holder before reading from it.
template<typename T>
Reply<T> own(T* raw)
{
    return Reply<T>(raw, &std::free);
}

// Counts the zero bits below the lowest set bit: a mask of 0xff00 gives 8. The test for a zero
// mask ends the loop at once and gives 0; without it the loop would not terminate.
int shiftOf(std::uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.width << 'x' << r.height << '+' << r.x << '+' << r.y;
}

// std::hex stays in force on the stream, so std::dec has to follow the id or the geometry would
// come out in hexadecimal.
std::ostream& operator<<(std::ostream& out, const WindowInfo& w)
{
    return out << "0x" << std::hex << w.id << std::dec << " \"" << w.name << "\" (" << w.instance << ", " << w.wmClass
               << ") " << w.geometry << (w.viewable ? " viewable" : " unmapped")
               << (w.overrideRedirect ? " override-redirect" : "");
}

// Comparing with the first pixel is enough: if two pixels differ, at least one of them differs
// from the first. An empty image gives false, and front() is not reached because the predicate
// does not run on an empty range.
bool Image::hasContent() const
{
    return std::any_of(pixels.begin(), pixels.end(), [&](const Rgb& p) { return p != pixels.front(); });
}

// Counts pixels under a packed 0xRRGGBB key and keeps the leader while counting. The strict
// comparison means that on a tie the colour that reached the count first wins, so the answer does
// not depend on the map's order. An empty image yields black.
Rgb Image::dominant() const
{
    std::unordered_map<std::uint32_t, int> counts;
    std::uint32_t best = 0;
    int bestCount = 0;
    for (const Rgb& p : pixels) {
        const std::uint32_t key = std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | std::uint32_t(p.b);
        if (const int n = ++counts[key]; n > bestCount) {
            bestCount = n;
            best = key;
        }
    }
    return {int(best >> 16 & 0xff), int(best >> 8 & 0xff), int(best & 0xff)};
}

// The header gives the size and the maximum sample value 255, followed by three raw bytes per
// pixel. Binary mode keeps bytes equal to a newline from being translated on platforms that do so.
void Image::savePpm(const std::filesystem::path& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (const Rgb& p : pixels) {
        const char bytes[3] = {char(p.r), char(p.g), char(p.b)};
        out.write(bytes, 3);
    }
}

// The caller owns the returned connection and has to disconnect it. The screen pointer refers to
// setup data held by that connection, so it must not be used after the disconnect.
Connection connectTo(const std::string& display, const std::string& who)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect returns an object even when connecting failed, so the failure is asked for
    // separately and the object is still released before throwing.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw std::runtime_error(who + ": cannot connect to X display " + display);
    }
    // Screens are reached by stepping an iterator. A display such as ":0.1" sets screenNumber to
    // 1, so one step leads to the second screen.
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    return {connection, it.data};
}

// Keeps the root id by value, so nothing here relies on the screen pointer later. If connectTo
// throws, the destructor does not run, and connectTo has already released the connection.
XClient::XClient(const std::string& display)
{
    const Connection c = connectTo(display, "X client");
    connection_ = c.connection;
    root_ = c.screen->root;
}

// Also invalidates the pointer handed out by connection(), so users of it must be finished before
// this object goes.
XClient::~XClient()
{
    xcb_disconnect(connection_);
}

// A failed request gives an empty rectangle, which makes grab() clip its area down to nothing.
Rect XClient::rootGeometry() const
{
    auto g = own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
    return g ? Rect{0, 0, g->width, g->height} : Rect{};
}

// Answers from the cache after the first request for a name, saving a round trip. The 0 passed to
// the request (only_if_exists) lets the server create an unknown atom, so asking for a name also
// registers it there.
std::uint32_t XClient::atom(const std::string& name)
{
    if (auto it = atoms_.find(name); it != atoms_.end())
        return it->second;
    auto r = own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(name.size()), name.data()), nullptr));
    const std::uint32_t value = r ? r->atom : std::uint32_t(XCB_ATOM_NONE);
    atoms_[name] = value;
    return value;
}

std::string XClient::atomName(std::uint32_t a)
{
    auto r = own(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, a), nullptr));
    if (!r)
        return {};
    // The name in the reply has no terminating NUL, so its length must be passed.
    return std::string(xcb_get_atom_name_name(r.get()), std::size_t(xcb_get_atom_name_name_length(r.get())));
}

// The result can be shorter than ids, so entries must be matched by their id and not by position.
// The order of the ids is kept, and parent is copied into the records unchecked, so the ids passed
// must be its children.
std::vector<WindowInfo> XClient::describe(const std::vector<std::uint32_t>& ids, std::uint32_t parent)
{
    struct Cookies
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t netName;
        xcb_get_property_cookie_t name;
        xcb_get_property_cookie_t wmClass;
    };
    // Resolved before the batch because an atom not yet cached needs a round trip of its own.
    const std::uint32_t netWmName = atom("_NET_WM_NAME");
    const std::uint32_t utf8 = atom("UTF8_STRING");

    // Every request first, then every reply: one round trip for the lot.
    std::vector<Cookies> cookies;
    cookies.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        // Geometry replies give a position relative to the parent, so the window's own point (0,
        // 0) is translated to the root as well. The property limit counts 32-bit units: 256 means
        // at most 1024 bytes.
        cookies.push_back({
            xcb_get_window_attributes(connection_, id),
            xcb_get_geometry(connection_, id),
            xcb_translate_coordinates(connection_, id, root_, 0, 0),
            xcb_get_property(connection_, 0, id, netWmName, utf8, 0, 256),
            xcb_get_property(connection_, 0, id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
            xcb_get_property(connection_, 0, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
        });
    }

    // An unset property arrives with format 0 and so becomes an empty string, as does a failed
    // request. For format 8 the value length is a byte count, and the text may contain NUL
    // characters, which WM_CLASS relies on.
    auto text = [](const Reply<xcb_get_property_reply_t>& r) {
        if (!r || r->format != 8)
            return std::string();
        return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           std::size_t(xcb_get_property_value_length(r.get())));
    };

    std::vector<WindowInfo> result;
    result.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The six replies are collected before the check below, so skipping a vanished window
        // leaves none of them queued in the connection. The null error argument makes xcb discard
        // the error and return a null reply.
        auto attributes = own(xcb_get_window_attributes_reply(connection_, cookies[i].attributes, nullptr));
        auto geometry = own(xcb_get_geometry_reply(connection_, cookies[i].geometry, nullptr));
        auto origin = own(xcb_translate_coordinates_reply(connection_, cookies[i].origin, nullptr));
        auto netName = own(xcb_get_property_reply(connection_, cookies[i].netName, nullptr));
        auto name = own(xcb_get_property_reply(connection_, cookies[i].name, nullptr));
        auto wmClass = own(xcb_get_property_reply(connection_, cookies[i].wmClass, nullptr));
        if (!attributes || !geometry || !origin)
            continue; // gone in the meantime

        WindowInfo info;
        info.id = ids[i];
        info.parent = parent;
        info.name = text(netName);
        if (info.name.empty())
            info.name = text(name);
        // WM_CLASS holds two NUL-terminated strings. For "xterm\0XTerm\0" the first NUL is at 5,
        // so the instance is "xterm", the rest is "XTerm\0" and the class is "XTerm". Without a
        // NUL the whole text becomes the instance and the class stays empty.
        const std::string classes = text(wmClass);
        const auto nul = classes.find('\0');
        info.instance = classes.substr(0, nul);
        if (nul != std::string::npos) {
            std::string second = classes.substr(nul + 1);
            info.wmClass = second.substr(0, second.find('\0'));
        }
        // The position comes from the translation and the size from the geometry reply; the size
        // excludes the window border.
        info.geometry = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
        info.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        info.overrideRedirect = attributes->override_redirect != 0;
        result.push_back(std::move(info));
    }
    return result;
}

namespace {

// Copies the ids because they lie inside the reply, which is freed on return. QueryTree lists
// children bottom to top, and the listings built on this keep that order. A window that is gone
// has no children here.
std::vector<std::uint32_t> children(xcb_connection_t* c, std::uint32_t window)
{
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return {first, first + xcb_query_tree_children_length(tree.get())};
}

} // namespace

std::vector<WindowInfo> XClient::topLevelWindows()
{
    return describe(children(connection_, root_), root_);
}

std::vector<WindowInfo> XClient::viewableTopLevels(const std::string& name)
{
    std::vector<WindowInfo> result;
    // The temporary list lives until the loop ends, so its elements can be moved out.
    for (WindowInfo& w : topLevelWindows()) {
        if (w.name == name && w.viewable)
            result.push_back(std::move(w));
    }
    return result;
}

// Adds a child before what lies below it: with A holding A1 and A2, and B beside A, the order is
// A, A1, A2, B. The tree is read level by level, not as one snapshot, and a window destroyed on
// the way simply ends its branch.
std::vector<WindowInfo> XClient::descendants(std::uint32_t window)
{
    std::vector<WindowInfo> result;
    for (WindowInfo& child : describe(children(connection_, window), window)) {
        const std::uint32_t id = child.id;
        result.push_back(std::move(child));
        for (WindowInfo& below : descendants(id))
            result.push_back(std::move(below));
    }
    return result;
}

// The tree query supplies the parent that describe() needs. The window may still vanish between
// the two steps, hence the second check for an empty result.
std::optional<WindowInfo> XClient::window(std::uint32_t id)
{
    auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, id), nullptr));
    if (!tree)
        return std::nullopt;
    auto found = describe({id}, tree->parent);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::vector<WindowInfo> XClient::trayIcons(const std::string& wmClass)
{
    // An icon is a window of the program reparented into some other
    // program's window: look inside every top-level window that is not the
    // program's own.
    std::vector<WindowInfo> result;
    for (const WindowInfo& top : topLevelWindows()) {
        // A window inside an unmapped top-level cannot be viewable, so the whole subtree can be
        // skipped.
        if (top.wmClass == wmClass || !top.viewable)
            continue;
        for (WindowInfo& w : descendants(top.id)) {
            // The icon itself may be unmapped inside a visible host, so its own state is tested
            // too.
            if (w.wmClass == wmClass && w.viewable)
                result.push_back(std::move(w));
        }
    }
    return result;
}

std::optional<std::uint32_t> XClient::selectionOwner(const std::string& selection)
{
    auto r = own(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom(selection)),
                                               nullptr));
    if (!r || r->owner == XCB_NONE)
        return std::nullopt;
    return r->owner;
}

// The property is a 32-bit fraction of full opacity: 0xffffffff gives 1.0 and 0x80000000 about
// 0.5. A value of another type comes back without data and counts as unset through the length
// check.
std::optional<double> XClient::windowOpacity(std::uint32_t window)
{
    auto r = own(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())) / double(0xffffffffu);
}

// Type None marks an unset property, so a property that exists but is empty gives an empty string
// instead of nothing. Up to 4096 units of four bytes, 16384 bytes, are read.
std::optional<std::string> XClient::textProperty(std::uint32_t window, const std::string& property)
{
    auto r = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_ANY, 0, 4096), nullptr));
    if (!r || r->type == XCB_NONE || r->format != 8)
        return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       std::size_t(xcb_get_property_value_length(r.get())));
}

// Asks for zero bytes of the value: the reply still carries the type, which is enough to tell
// whether the property exists.
bool XClient::hasProperty(std::uint32_t window, const std::string& property)
{
    auto r = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_ANY, 0, 0), nullptr));
    return r && r->type != XCB_NONE;
}

// The image can be smaller than the area, and its first pixel is the clipped corner. On a
// 1920x1080 screen, x -10 with width 30 becomes columns 0 to 19. An area wholly outside gives an
// empty image.
Image XClient::grab(Rect area)
{
    const Rect screen = rootGeometry();
    const int x0 = std::clamp(area.x, 0, screen.width);
    const int y0 = std::clamp(area.y, 0, screen.height);
    const int x1 = std::clamp(area.right(), 0, screen.width);
    const int y1 = std::clamp(area.bottom(), 0, screen.height);
    Image image;
    if (x1 <= x0 || y1 <= y0)
        return image;

    // The root visual holds the colour masks and the root depth selects the pixel format. Both are
    // looked up in the setup data the connection already has, without a request.
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_visualtype_t* visual = nullptr;
    int depth = 0;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem && !visual; xcb_screen_next(&s)) {
        if (s.data->root != root_)
            continue;
        depth = s.data->root_depth;
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem && !visual; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == s.data->root_visual) {
                    visual = v.data;
                    break;
                }
            }
        }
    }
    int bitsPerPixel = 0;
    // Depth and storage size differ: a screen of depth 24 commonly stores a pixel in 32 bits, and
    // the storage size decides how the data is read.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth)
            bitsPerPixel = f.data->bits_per_pixel;
    }
    // The copy loop reads the data as consecutive 32-bit words. At this size rows need no padding,
    // so one running index covers a whole band.
    if (!visual || bitsPerPixel != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        throw std::runtime_error("grab: only 32-bit little-endian true-colour screens are supported");

    const int width = x1 - x0;
    const int height = y1 - y0;
    image.width = width;
    image.height = height;
    image.pixels.reserve(std::size_t(width) * std::size_t(height));
    const int rs = shiftOf(visual->red_mask), gs = shiftOf(visual->green_mask), bs = shiftOf(visual->blue_mask);
    // In bands, so no single reply grows past what the server sends at once.
    const int band = std::max(1, (4 << 20) / (width * 4));
    // At width 1920 a row takes 7680 bytes, so a band is 4194304 / 7680 = 546 rows, and a height
    // of 1080 is fetched as 546 and then 534 rows. The lower limit of 1 keeps the loop advancing
    // for very wide areas. Bands are separate requests, so the screen may change between them.
    for (int y = y0; y < y1; y += band) {
        const int rows = std::min(band, y1 - y);
        auto r = own(xcb_get_image_reply(connection_,
                                         xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(x0),
                                                       std::int16_t(y), std::uint16_t(width), std::uint16_t(rows),
                                                       ~0u),
                                         nullptr));
        if (!r)
            throw std::runtime_error("grab: GetImage failed");
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r.get()));
        for (int i = 0; i < width * rows; ++i) {
            const std::uint32_t p = data[i];
            // With shifts 16, 8 and 0, the word 0x002a6f3f gives 42, 111 and 63. The mask removes
            // the neighbouring channels and the unused top byte.
            image.pixels.push_back({int(p >> rs & 0xff), int(p >> gs & 0xff), int(p >> bs & 0xff)});
        }
    }
    return image;
}

// An image clipped to nothing means the point is off the screen; there is no colour to stand for
// that, so it throws.
Rgb XClient::pixel(int x, int y)
{
    const Image one = grab({x, y, 1, 1});
    if (one.empty())
        throw std::runtime_error("pixel outside the screen");
    return one.pixels.front();
}

// Reads from the window itself, with x and y relative to it, and leaves the word undivided, so a
// caller has to know the window's pixel layout. The server answers a point outside the window with
// an error, which arrives here as a null reply.
std::optional<std::uint32_t> XClient::windowPixel(std::uint32_t window, int x, int y)
{
    auto r = own(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(x), std::int16_t(y), 1, 1, ~0u),
        nullptr));
    if (!r || xcb_get_image_data_length(r.get()) < 4)
        return std::nullopt;
    return *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r.get()));
}

std::vector<MonitorInfo> XClient::monitors()
{
    std::vector<MonitorInfo> result;
    // The last argument limits the answer to active monitors.
    auto r = own(xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
    if (!r)
        return result;
    // Entries vary in size because their output ids follow them directly, so the iterator has to
    // do the stepping. The ids are copied since they are part of the reply.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        MonitorInfo m;
        m.name = atomName(it.data->name);
        m.geometry = {it.data->x, it.data->y, it.data->width, it.data->height};
        m.primary = it.data->primary != 0;
        const xcb_randr_output_t* outs = xcb_randr_monitor_info_outputs(it.data);
        m.outputs.assign(outs, outs + xcb_randr_monitor_info_outputs_length(it.data));
        result.push_back(std::move(m));
    }
    return result;
}

// Uses the "current" request, which returns what the server already knows without probing the
// hardware again. Output details are requested in one batch and then collected in the same order,
// so cookie i belongs to ids[i]. If two outputs shared a name, the first would be kept.
std::map<std::string, std::uint32_t> XClient::outputs()
{
    std::map<std::string, std::uint32_t> result;
    auto res = own(xcb_randr_get_screen_resources_current_reply(
        connection_, xcb_randr_get_screen_resources_current(connection_, root_), nullptr));
    if (!res)
        return result;
    const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int n = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    for (int i = 0; i < n; ++i)
        cookies.push_back(xcb_randr_get_output_info(connection_, ids[i], res->config_timestamp));
    for (int i = 0; i < n; ++i) {
        auto info = own(xcb_randr_get_output_info_reply(connection_, cookies[std::size_t(i)], nullptr));
        if (!info)
            continue;
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        result.emplace(std::string(name, std::size_t(xcb_randr_get_output_info_name_length(info.get()))), ids[i]);
    }
    return result;
}

std::vector<std::string> XClient::modeNames()
{
    std::vector<std::string> result;
    auto res = own(xcb_randr_get_screen_resources_reply(connection_, xcb_randr_get_screen_resources(connection_, root_),
                                                        nullptr));
    if (!res)
        return result;
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_modes(res.get());
    const auto* names = reinterpret_cast<const char*>(xcb_randr_get_screen_resources_names(res.get()));
    // The names form one block without separators, in the order of the modes, so the pointer moves
    // on by each length: for "1920x1080" and "1280x720" the slices start at 0 and 9.
    for (int i = 0; i < xcb_randr_get_screen_resources_modes_length(res.get()); ++i) {
        result.emplace_back(names, modes[i].name_len);
        names += modes[i].name_len;
    }
    return result;
}

// Replaces the whole value. Format 8 makes the element count equal to the byte count.
void XClient::setOutputProperty(std::uint32_t output, const std::string& property, std::uint32_t type,
                                std::span<const std::uint8_t> bytes)
{
    const auto cookie = xcb_randr_change_output_property_checked(connection_, output, atom(property), type, 8,
                                                                 XCB_PROP_MODE_REPLACE, std::uint32_t(bytes.size()),
                                                                 bytes.data());
    // A request without a reply reports nothing by itself; the checked form lets this call wait
    // for the outcome. A null result means success.
    if (auto error = own(xcb_request_check(connection_, cookie)))
        throw std::runtime_error("RandR ChangeOutputProperty " + property + " failed, X error "
                                 + std::to_string(error->error_code));
}

// Reads at most 1024 units of four bytes, 4096 bytes, and neither deletes the property nor asks
// for its pending value. An unset property and an empty one both give an empty vector.
std::vector<std::uint8_t> XClient::outputProperty(std::uint32_t output, const std::string& property)
{
    auto r = own(xcb_randr_get_output_property_reply(
        connection_, xcb_randr_get_output_property(connection_, output, atom(property), XCB_ATOM_ANY, 0, 1024, 0, 0),
        nullptr));
    if (!r || r->format != 8)
        return {};
    const std::uint8_t* data = xcb_randr_get_output_property_data(r.get());
    return {data, data + xcb_randr_get_output_property_data_length(r.get())};
}

std::pair<int, int> XClient::pointer()
{
    auto r = own(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    if (!r)
        throw std::runtime_error("QueryPointer failed");
    return {r->root_x, r->root_y};
}

// None and PointerRoot are special values and not window ids, so both count as no focused window.
std::optional<std::uint32_t> XClient::inputFocus()
{
    auto r = own(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!r || r->focus == XCB_NONE || r->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return std::nullopt;
    return r->focus;
}

// Asked of the root, the reply's child is the direct child of the root that contains the pointer,
// so a window nested deeper is reported as its top-level ancestor.
std::optional<std::uint32_t> XClient::windowUnderPointer()
{
    auto r = own(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    if (!r || r->child == XCB_NONE)
        return std::nullopt;
    return r->child;
}

std::uint16_t XClient::modifiers()
{
    auto r = own(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    if (!r)
        throw std::runtime_error("QueryPointer failed");
    // The low eight bits are Shift, Lock, Control and Mod1 to Mod5; mouse buttons sit above them.
    // Control with the first button held is 0x104 and becomes 0x04.
    return r->mask & 0xff;
}

} // namespace vantora::e2e
