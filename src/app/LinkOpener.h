#pragma once

#include <QObject>
#include <QString>

class QAction;

namespace vantora {

// Opens the address a link item carries in the user's browser, and tells the
// user when that cannot be done.
class LinkOpener : public QObject
{
    Q_OBJECT

public:
    explicit LinkOpener(QObject* parent = nullptr);

    void open(const QAction& item);

private:
    void fail(const QString& logged, const QString& shown);
};

} // namespace vantora
