#include "app/MenuNotice.h"

#include "presentation/Glyphs.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace vantora::MenuNotice {

namespace {

const QColor orange(255, 149, 0);

// In QAction::data, for the sections that place themselves below the notices.
constexpr int tag = 7002;

QIcon warningIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        Glyphs::warningTriangle(painter, QRectF(0, 0, size, size), orange);
        painter.end();
        // The same picture for the disabled state, or Qt greys it out.
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Disabled);
    }
    return icon;
}

} // namespace

QAction* item(const QString& text, QObject* parent)
{
    auto* action = new QAction(warningIcon(), text, parent);
    action->setEnabled(false);
    action->setData(tag);
    return action;
}

bool isNotice(const QAction& action)
{
    return action.data().typeId() == QMetaType::Int && action.data().toInt() == tag;
}

} // namespace vantora::MenuNotice
