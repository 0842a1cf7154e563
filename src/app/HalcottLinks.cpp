#include "app/HalcottLinks.h"

#include "app/LinkOpener.h"
#include "base/BuildSettings.h"

#include <QMenu>

namespace vantora::HalcottLinks {

const std::vector<Page>& pages()
{
    static const std::vector<Page> list = [] {
        const QString host = QString::fromLatin1(BuildSettings::websiteHost);
        const QString root = QStringLiteral("https://") + host;
        return std::vector<Page>{
            {QStringLiteral("linkVantora"), QStringLiteral("Vantora on ") + host, root + QStringLiteral("/vantora")},
            {QStringLiteral("linkSupport"), QStringLiteral("Support"), root + QStringLiteral("/vantora/support")},
            {QStringLiteral("linkPrivacy"), QStringLiteral("Privacy Policy"), root + QStringLiteral("/vantora/privacy")},
            {QStringLiteral("linkTerms"), QStringLiteral("Terms"), root + QStringLiteral("/vantora/terms")},
            {QStringLiteral("linkAllApps"), QStringLiteral("All Halcott apps"), root},
        };
    }();
    return list;
}

QMenu* item(LinkOpener& opener, QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Halcott"), parent);
    const auto& list = pages();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i == 4)
            menu->addSeparator();
        QAction* link = menu->addAction(list[i].title);
        link->setObjectName(list[i].name);
        link->setData(list[i].url);
        QObject::connect(link, &QAction::triggered, &opener, [&opener, link] { opener.open(*link); });
    }
    return menu;
}

} // namespace vantora::HalcottLinks
