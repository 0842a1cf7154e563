#include "app/EditionMenu.h"

#include "app/MenuNotice.h"
#include "app/Updater.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace vantora {

namespace {

bool isTagged(const QAction& action)
{
    // Only an int: other items keep texts such as addresses in their data.
    return action.data().typeId() == QMetaType::Int && action.data().toInt() == EditionMenu::tag;
}

// A disabled line; & would otherwise mark a shortcut letter.
QAction* line(const QString& name, const QString& text, QMenu& menu)
{
    auto* action = new QAction(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), &menu);
    action->setObjectName(name);
    action->setEnabled(false);
    return action;
}

} // namespace

EditionMenu::EditionMenu(Updater& updater, QObject* parent)
    : QObject(parent)
    , updater_(updater)
{
}

void EditionMenu::refresh(QMenu& menu)
{
    const QList<QAction*> actions = menu.actions();
    for (QAction* action : actions) {
        if (!isTagged(*action))
            continue;
        menu.removeAction(action);
        if (action->parent() == &menu)
            action->deleteLater();
    }
    if (!updater_.isEnabled())
        return;

    QList<QAction*> section;
    auto* check = new QAction(tr("Check for Updates\u2026"), &menu);
    check->setObjectName(QStringLiteral("checkForUpdates"));
    connect(check, &QAction::triggered, this, &EditionMenu::checkUpdates);
    section.append(check);
    if (const auto& available = updater_.available())
        section.append(line(QStringLiteral("updateAvailable"), tr("Update available: Vantora %1").arg(*available), menu));
    if (const auto& lastError = updater_.lastError())
        section.append(line(QStringLiteral("updateFailed"), tr("Update check failed: %1").arg(*lastError), menu));
    auto* separator = new QAction(&menu);
    separator->setSeparator(true);
    section.append(separator);

    // Below the title and every notice under it; below the title's
    // separator when there is no notice.
    const QList<QAction*> rest = menu.actions();
    qsizetype notices = 0;
    while (notices + 1 < rest.size() && MenuNotice::isNotice(*rest[notices + 1]))
        ++notices;
    const qsizetype start = std::max<qsizetype>(2, 1 + notices);
    for (qsizetype i = 0; i < section.size(); ++i) {
        section[i]->setData(tag);
        // Past the end, value() gives no action, and insertAction appends.
        menu.insertAction(menu.actions().value(start + i), section[i]);
    }
}

void EditionMenu::checkUpdates()
{
    updater_.check();
}

} // namespace vantora
