/*
 * Builds the consent question and turns the button the user ends it with into a yes or no. ask()
 * blocks in a nested event loop until the box closes, and leaves storing the answer to its caller.
 */
#include "usage/ConsentAlert.h"

#include "base/BuildSettings.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace vantora::ConsentAlert {

QString informativeText()
{
    // The empty strings become blank lines once joined, setting the list of reported items apart
    // from the sentences around it.
    return QStringList{
        QCoreApplication::translate("ConsentAlert", "If you agree, Vantora sends %1 a short report once a day:")
            .arg(BuildSettings::reportHost()),
        QString(),
        QCoreApplication::translate("ConsentAlert", "\u2022 how many times each feature was used on each day"),
        QCoreApplication::translate("ConsentAlert", "\u2022 the app version and the operating system version"),
        QCoreApplication::translate("ConsentAlert", "\u2022 a random install number made on this computer"),
        QString(),
        QCoreApplication::translate("ConsentAlert",
                                    "Nothing about your screens, windows or files is sent. You can change this at "
                                    "any time with Share Usage Counts in the menu."),
    }
        .join(QLatin1Char('\n'));
}

UsageConsent ask()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Vantora"),
                    QCoreApplication::translate("ConsentAlert", "Help improve Vantora"));
    box.setInformativeText(informativeText());
    QPushButton* share = box.addButton(QCoreApplication::translate("ConsentAlert", "Share"), QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("ConsentAlert", "Don't Share"), QMessageBox::RejectRole);
    // Pressing Enter therefore answers "Share".
    box.setDefaultButton(share);
    // A tray application has no window in front; the question must not open
    // behind the one the user is working in.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    // Raising and activating need a window that is already shown, so both come between show() and
    // the blocking exec().
    box.raise();
    box.activateWindow();
    box.exec();
    // With custom buttons the result of exec() is opaque, so the clicked button is compared
    // instead. Escape or closing the window counts as the reject button, which gives no.
    return box.clickedButton() == share ? UsageConsent::yes : UsageConsent::no;
}

} // namespace vantora::ConsentAlert
