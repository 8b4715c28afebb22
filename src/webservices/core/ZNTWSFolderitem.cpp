/*
 * Answers each question about a cloud item with a neutral value, so that a subclass overrides just
 * what its service reports. The local name, the length as text, the existence test and the
 * extension are worked out from name(), length(), id() and directory(), so overriding those four
 * changes the derived answers too.
 */
#include "webservices/core/ZNTWSFolderitem.h"

#include "webservices/core/ZNTWebServiceUtilities.h"

#include "core/TextUtilities.h"

namespace ZNTWebServicesCoreLib {

qint64 ZNTWSFolderitem::count() const
{
    return 0;
}

quint64 ZNTWSFolderitem::length() const
{
    return 0;
}

bool ZNTWSFolderitem::deleted() const
{
    return false;
}

QString ZNTWSFolderitem::name() const
{
    return QString();
}

QString ZNTWSFolderitem::localName() const
{
    return ZNTWebServiceUtilities::localFileName(name());
}

bool ZNTWSFolderitem::directory() const
{
    return false;
}

QString ZNTWSFolderitem::id() const
{
    return QString();
}

QString ZNTWSFolderitem::modificationDate() const
{
    return QString();
}

QString ZNTWSFolderitem::lengthDescription() const
{
    return ZNTCoreLib::zntBytesLengthToString(double(length()));
}

bool ZNTWSFolderitem::exists() const
{
    return !id().isEmpty();
}

QString ZNTWSFolderitem::thumbnailPath() const
{
    return QString();
}

QList<ZNTWSFolderitemRef> ZNTWSFolderitem::items() const
{
    return QList<ZNTWSFolderitemRef>();
}

QString ZNTWSFolderitem::fileExtension() const
{
    if (directory())
        return QString();
    const QString itemName = name();
    const qsizetype dot = itemName.lastIndexOf(QLatin1Char('.'));
    // Without a dot lastIndexOf gives -1, and mid(0) would return the whole name as the extension;
    // hence the test before the cut.
    return dot < 0 ? QString() : itemName.mid(dot + 1);
}

bool ZNTWSFolderitem::deleteFolderItem(const ZNTWSFolderitemRef&)
{
    return false;
}

QString ZNTWSFolderitem::locationID() const
{
    return QString();
}

} // namespace ZNTWebServicesCoreLib
