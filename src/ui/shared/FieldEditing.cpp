#include "ui/shared/FieldEditing.h"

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
