// A window that reports every mouse press on standard output as
// "press <x> <y>" in its own coordinates, once it is shown ("shown"): what
// lies below a badge in the click-through tests.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace {

class ClickWindow : public QWidget
{
protected:
    void showEvent(QShowEvent*) override
    {
        std::printf("shown\n");
        std::fflush(stdout);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        std::printf("press %d %d\n", event->position().toPoint().x(), event->position().toPoint().y());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    ClickWindow window;
    window.setWindowTitle(QStringLiteral("click-window"));
    window.setStyleSheet(QStringLiteral("background: #2a6f3f;"));
    window.showFullScreen();
    return QApplication::exec();
}
