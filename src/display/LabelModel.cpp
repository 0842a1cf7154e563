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
    const bool hereChanges = isHere != isHere_;
    const bool nameChanges = !sameName(mouseOnName, mouseOnName_);
    // Exact on purpose: no tolerance, and a NaN never equals anything.
    const bool fillChanges = distanceFill != distanceFill_;
    const bool angleChanges = arrowAngle != arrowAngle_;

    // Everything is stored before anything is announced: an observer that
    // reads the other values reads this update's, never a mix. A badge
    // leaving the pointer's display would otherwise look, for one signal,
    // like a badge that has never seen the pointer (not here, no arrow).
    if (hereChanges)
        isHere_ = isHere;
    if (nameChanges)
        mouseOnName_ = mouseOnName;
    if (fillChanges)
        distanceFill_ = distanceFill;
    if (angleChanges)
        arrowAngle_ = arrowAngle;

    if (hereChanges)
        Q_EMIT isHereChanged(isHere_);
    if (nameChanges)
        Q_EMIT mouseOnNameChanged(mouseOnName_);
    if (fillChanges)
        Q_EMIT distanceFillChanged(distanceFill_);
    if (angleChanges)
        Q_EMIT arrowAngleChanged(arrowAngle_);
}

} // namespace vantora
