/*
 * Polls the top-level widgets on a timer, which keeps firing inside a modal box's own event loop,
 * then records each visible message box and dismisses it.
 */
#include "support/AlertWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vantora::test {

AlertWatcher::AlertWatcher()
{
    connect(&timer_, &QTimer::timeout, this, &AlertWatcher::poll);
    timer_.start(5);
}

std::function<void(QMessageBox&)> AlertWatcher::press(const QString& button)
{
    // Holds the text by value, since the returned function outlives the argument.
    return [button](QMessageBox& box) {
        for (QAbstractButton* candidate : box.buttons()) {
            if (candidate->text() == button) {
                candidate->click();
                return;
            }
        }
        box.reject();
    };
}

void AlertWatcher::poll()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        Seen seen{box->text(), box->informativeText(), int(box->icon()), {}, {}};
        for (const QAbstractButton* button : box->buttons())
            seen.buttons.append(button->text());
        if (const QPushButton* button = box->defaultButton())
            seen.defaultButton = button->text();
        // Recorded before the answer runs. An answer has to close the box, or the next poll, 5 ms
        // later, records it again.
        seen_.push_back(std::move(seen));
        if (answer_)
            answer_(*box);
        else
            box->accept();
    }
}

} // namespace vantora::test
