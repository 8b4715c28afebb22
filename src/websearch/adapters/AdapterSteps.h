#pragma once
// Small steps every service adapter takes: reading an identifier of the
// request, keeping a picture. Any thread: each works on the adapter's own work.

#include "core/gui/PictureUtilities.h"
#include "websearch/RemoteSearchRequest.h"
#include "webservices/core/ZNTWSQueryResults.h"

#include <QImage>

namespace RemoteSearchAdapterSteps {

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

// Appends picture unless it is null or a placeholder a service sends for
// "none"; whether it was appended.
inline bool appendWidePicture(RemoteSearchWork& work, const QImage& picture)
{
    return !ZNTCoreLib::zntPictureIsPlaceholder(picture.size()) && appendPicture(work, picture);
}

// The records of page (none for none), converted only while the search is
// not stopped: a page of a very long answer is not converted in full for a
// stopped search.
inline QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> recordsOfPage(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page,
                                                                  const RemoteSearchWork& work)
{
    if (!page)
        return {};
    if (auto* results = dynamic_cast<ZNTWebServicesCoreLib::ZNTWSQueryResults*>(page.get()))
        results->setStopCheck(work.stopCheck());
    return page->items();
}

} // namespace RemoteSearchAdapterSteps
