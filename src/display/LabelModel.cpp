#include "display/LabelModel.h"

namespace vantora {

namespace {

// Names that differ only in Unicode composition are the same display; the
// normalising comparison runs only when the code units differ, so an
// unchanged name is never copied.
bool sameName(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a || *a == *b)
        return true;
    return a->normalized(QString::NormalizationForm_C) == b->normalized(QString::NormalizationForm_C);
}

} // namespace

LabelModel::LabelModel(QString text, QObject* parent)
    : QObject(parent)
    , text_(std::move(text))
{
}

void LabelModel::update(bool isHere, const std::optional<QString>& mouseOnName, double distanceFill,
                        const std::optional<double>& arrowAngle)
{
    if (isHere != isHere_) {
        isHere_ = isHere;
        Q_EMIT isHereChanged(isHere_);
    }
    if (!sameName(mouseOnName, mouseOnName_)) {
        mouseOnName_ = mouseOnName;
        Q_EMIT mouseOnNameChanged(mouseOnName_);
    }
    // Exact on purpose: no tolerance, and a NaN never equals anything.
    if (distanceFill != distanceFill_) {
        distanceFill_ = distanceFill;
        Q_EMIT distanceFillChanged(distanceFill_);
    }
    if (arrowAngle != arrowAngle_) {
        arrowAngle_ = arrowAngle;
        Q_EMIT arrowAngleChanged(arrowAngle_);
    }
}

} // namespace vantora
