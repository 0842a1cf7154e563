#pragma once

#include <QString>

#include <vector>

class QMenu;
class QWidget;

namespace vantora {

class LinkOpener;

// The maker's web pages, offered in a submenu of the tray menu.
namespace HalcottLinks {

struct Page
{
    QString name; // of its menu item
    // Untranslated, with %1 for the website host where it names it.
    const char* title;
    QString url;
};

// The pages, in menu order; all on the maker's website host.
const std::vector<Page>& pages();

// A new "Halcott" submenu holding the links, owned by parent; its
// menuAction() is the item to put in a menu. The links open through opener,
// which outlives the submenu.
QMenu* item(LinkOpener& opener, QWidget* parent);

} // namespace HalcottLinks

} // namespace vantora
