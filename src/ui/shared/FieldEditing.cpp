/*
 * Holds the installed editor maker in one pointer it does not own, and tells which book types use
 * conference mode.
 */
#include "ui/shared/FieldEditing.h"

#include "base/AppLocalizedLists.h"
#include "model/book/AppModelEnvironment.h"

#include <utility>

namespace {

FieldEditing* gEditing = nullptr;

} // namespace

FieldEditing* FieldEditing::instance()
{
    return gEditing;
}

FieldEditing* FieldEditing::install(FieldEditing* editing)
{
    return std::exchange(gEditing, editing);
}

bool FieldEditing::isConferenceType(const QString& type)
{
    // A localised label must become its key first, as the comparisons below know only keys.
    const QString key = AppModelEnvironment::shared()->localizedLists().bookTypeForLabel(type);
    return key.compare(QLatin1String("confproceeds"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("confpaper"), Qt::CaseInsensitive) == 0;
}
