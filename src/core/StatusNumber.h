#pragma once
// A domain's statuses are an enum class of their own (ZNTObject::Status,
// ZNTPreference::Status, ...), so that a status of one domain is never taken
// for another's, nor for a plain number. Their numbers are frozen: they are
// what error() answers, what a report shows when it has no words of its own,
// and what callers and tests compare. statusNumber() is the one way a status
// becomes its number (the library's AppLibraryStatus::numberOf is it too).

#include <QtGlobal>
#include <type_traits>

template <typename Status>
    requires std::is_enum_v<Status>
constexpr qint64 statusNumber(Status status)
{
    return static_cast<qint64>(status);
}
