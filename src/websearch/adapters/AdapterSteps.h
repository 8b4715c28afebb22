#pragma once
// Small steps every service adapter takes: reading an identifier of the
// request, keeping a picture. Any thread: each works on the adapter's own work.

#include "websearch/RemoteSearchRequest.h"

#include <QImage>

namespace RemoteSearchAdapterSteps {

// A picture this narrow (or narrower) is a placeholder a service sends for "none".
constexpr int kPlaceholderWidth = 10;

// Whether identifier is of kind, letter case ignored.
inline bool isKind(const Pair& identifier, QLatin1String kind)
{
    return identifier.left.toString().compare(kind, Qt::CaseInsensitive) == 0;
}

// An identifier's value as text (a number given as one comes out as its digits).
inline QString valueOf(const Pair& identifier)
{
    return ZNTWebServicesCoreLib::ZNTWSObject::textOf(identifier.right);
}

// Appends picture unless it is null; whether it was appended.
inline bool appendPicture(RemoteSearchWork& work, const QImage& picture)
{
    if (picture.isNull())
        return false;
    work.pictures.append(picture);
    return true;
}

// Appends picture unless it is null or a placeholder; whether it was appended.
inline bool appendWidePicture(RemoteSearchWork& work, const QImage& picture)
{
    return picture.width() > kPlaceholderWidth && appendPicture(work, picture);
}

} // namespace RemoteSearchAdapterSteps
