/*
 * Builds the submenu of web links from a fixed list. The addresses are put together once, on the
 * host from the build settings, and each menu item carries its own in its data. When an item is
 * chosen, the opener gets the item itself and reads the address back from it.
 */
#include "app/HalcottLinks.h"

#include "app/LinkOpener.h"
#include "base/BuildSettings.h"

#include <QCoreApplication>
#include <QMenu>

namespace vantora::HalcottLinks {

const std::vector<Page>& pages()
{
    static const std::vector<Page> list = [] {
        const QString host = QString::fromLatin1(BuildSettings::websiteHost);
        const QString root = QStringLiteral("https://") + host;
        return std::vector<Page>{
            {QStringLiteral("linkVantora"), QT_TRANSLATE_NOOP("HalcottLinks", "Vantora on %1"),
             root + QStringLiteral("/vantora")},
            {QStringLiteral("linkSupport"), QT_TRANSLATE_NOOP("HalcottLinks", "Support"),
             root + QStringLiteral("/vantora/support")},
            {QStringLiteral("linkPrivacy"), QT_TRANSLATE_NOOP("HalcottLinks", "Privacy Policy"),
             root + QStringLiteral("/vantora/privacy")},
            {QStringLiteral("linkTerms"), QT_TRANSLATE_NOOP("HalcottLinks", "Terms"),
             root + QStringLiteral("/vantora/terms")},
            {QStringLiteral("linkAllApps"), QT_TRANSLATE_NOOP("HalcottLinks", "All Halcott apps"), root},
        };
    }();
    return list;
}

QMenu* item(LinkOpener& opener, QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Halcott"), parent);
    const auto& list = pages();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Sets the last link, to the host's root, apart from the four before it. The position is
        // counted by hand, so adding or moving a page in pages() means changing it too.
        if (i == 4)
            menu->addSeparator();
        QString title = QCoreApplication::translate("HalcottLinks", list[i].title);
        // Checked after translation, because arg() warns when a text has no marker to replace.
        if (title.contains(QLatin1String("%1")))
            title = title.arg(QString::fromLatin1(BuildSettings::websiteHost));
        QAction* link = menu->addAction(title);
        link->setObjectName(list[i].name);
        link->setData(list[i].url);
        // With opener as the context object, the connection ends if opener is destroyed first.
        QObject::connect(link, &QAction::triggered, &opener, [&opener, link] { opener.open(*link); });
    }
    return menu;
}

} // namespace vantora::HalcottLinks
