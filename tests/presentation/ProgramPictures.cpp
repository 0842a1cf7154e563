// The program's own pictures of badges and identify cards, drawn by the
// presentation layer for a table of states, for tests that hold another
// drawing of them (the GNOME Shell extension's) against these.
//
//   vantora-program-pictures <cases.json> <out-dir>
//
// cases.json: {"scale": 2, "font": "DejaVu Sans", "colour": "#28c83c",
//   "background": "#305070" (optional),
//   "badges": [{"name", "text", "compact", "here", "pointer" (null for none),
//               "fill", "angle" (null for none)}],
//   "cards": [{"name", "title", "subtitle", "colour", "width", "height"}]}
// Writes <out-dir>/<name>.png for each, in device pixels: transparent where
// nothing is drawn, or over the background as a compositor blends it. Prints
// each badge's size and each card's place in points as JSON.
#include "display/LabelModel.h"
#include "platform/Defaults.h"
#include "platform/FloatingSurface.h"
#include "presentation/FrameClock.h"
#include "presentation/LabelView.h"
#include "presentation/OverlayView.h"
#include "presentation/Theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>

namespace vantora {
namespace {

// Shows nothing; only tells the views the scale they draw at.
class ScaleOnly : public FloatingSurface
{
public:
    explicit ScaleOnly(double ratio)
        : ratio_(ratio)
    {
    }

    void setFrame(const Rect&) override {}
    void setClickThrough(bool) override {}
    void setTakesKeys(bool) override {}
    void setOpacity(double) override {}
    double opacity() const override { return 1; }
    void show() override {}
    void hide() override {}
    double pixelRatio() const override { return ratio_; }

private:
    double ratio_;
};

// Over an opaque colour as a compositor blends a premultiplied picture:
// source plus what lies below times one less the source's alpha, rounded.
QImage over(const QImage& picture, const QColor& below)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage result(source.size(), QImage::Format_RGB32);
    const auto blend = [](int s, int a, int d) { return int(std::lround(s + d * (255 - a) / 255.0)); };
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int a = qAlpha(in[x]);
            out[x] = qRgb(blend(qRed(in[x]), a, below.red()), blend(qGreen(in[x]), a, below.green()),
                          blend(qBlue(in[x]), a, below.blue()));
        }
    }
    return result;
}

QImage canvas(QSize size, double ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

template<typename T>
std::optional<T> optional(const nlohmann::json& j, const char* key)
{
    if (!j.contains(key) || j[key].is_null())
        return std::nullopt;
    return j[key].get<T>();
}

QString text(const nlohmann::json& j, const char* key)
{
    return QString::fromStdString(j.value(key, std::string()));
}

} // namespace
} // namespace vantora

int main(int argc, char** argv)
{
    using namespace vantora;
    if (argc != 3) {
        std::cerr << "usage: vantora-program-pictures <cases.json> <out-dir>\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    QApplication app(argc, argv);

    nlohmann::json cases;
    try {
        std::ifstream in(argv[1]);
        cases = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        std::cerr << "cases: " << e.what() << "\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const double ratio = cases.value("scale", 1.0);
    const std::optional<QColor> background = cases.contains("background")
        ? std::optional<QColor>(QColor(text(cases, "background")))
        : std::nullopt;
    const auto write = [&](const QImage& image, const std::string& name) {
        const QString file = out.filePath(QString::fromStdString(name) + QStringLiteral(".png"));
        if ((background ? over(image, *background) : image).save(file))
            return true;
        std::cerr << "cannot write " << file.toStdString() << "\n";
        return false;
    };
    if (cases.contains("font"))
        QApplication::setFont(QFont(text(cases, "font")));

    Defaults defaults(configHome.filePath(QStringLiteral("vantora.json")));
    Theme theme(defaults);
    theme.setActive(QColor(text(cases, "colour")));
    double now = 0;
    FrameClock clock([&now] { return now; });
    ScaleOnly surface(ratio);
    nlohmann::json sizes = nlohmann::json::object();

    for (const auto& c : cases.value("badges", nlohmann::json::array())) {
        LabelModel model(text(c, "text"));
        const auto pointer = optional<std::string>(c, "pointer");
        model.update(c.value("here", false),
                     pointer ? std::optional<QString>(QString::fromStdString(*pointer)) : std::nullopt,
                     c.value("fill", 0.0), optional<double>(c, "angle"));
        // At rest: a view made for a model draws its values without a change.
        LabelView view(model, theme, clock, c.value("compact", false));
        view.setSurface(&surface);
        QImage image = canvas(view.size(), ratio);
        view.render(&image);
        view.setSurface(nullptr);
        const std::string name = c.at("name").get<std::string>();
        if (!write(image, name))
            return 1;
        sizes[name] = {view.width(), view.height()};
    }

    for (const auto& c : cases.value("cards", nlohmann::json::array())) {
        OverlayView view(text(c, "title"), text(c, "subtitle"), QColor(text(c, "colour")));
        view.setSurface(&surface);
        const QSize size(c.value("width", 1280), c.value("height", 720));
        view.resize(size);
        QImage image = canvas(size, ratio);
        view.render(&image);
        view.setSurface(nullptr);
        const QRectF card = view.cardRect(QSizeF(size));
        const std::string name = c.at("name").get<std::string>();
        if (!write(image, name))
            return 1;
        sizes[name] = {card.x(), card.y(), card.width(), card.height()};
    }
    std::cout << sizes.dump() << "\n";
    return 0;
}
