#include "webservices/cloud/ZNTDropboxFolderitemV2.h"

namespace ZNTDropBoxLib {

bool ZNTDropboxFolderitemV2::isValid() const
{
    return !id().isEmpty();
}

qint64 ZNTDropboxFolderitemV2::count() const
{
    return mItems.size();
}

quint64 ZNTDropboxFolderitemV2::length() const
{
    return unsignedForKey(QStringLiteral("size"));
}

bool ZNTDropboxFolderitemV2::deleted() const
{
    return p_tagIs("deleted");
}

QString ZNTDropboxFolderitemV2::name() const
{
    return nameOfPath(path());
}

bool ZNTDropboxFolderitemV2::directory() const
{
    return p_tagIs("folder");
}

QString ZNTDropboxFolderitemV2::id() const
{
    return textForKey(QStringLiteral("id"));
}

QString ZNTDropboxFolderitemV2::modificationDate() const
{
    return textForKey(QStringLiteral("client_modified"));
}

QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> ZNTDropboxFolderitemV2::items() const
{
    return mItems;
}

QString ZNTDropboxFolderitemV2::locationID() const
{
    return path();
}

QString ZNTDropboxFolderitemV2::revision() const
{
    return textForKey(QStringLiteral("rev"));
}

QString ZNTDropboxFolderitemV2::serverModificationDate() const
{
    return textForKey(QStringLiteral("server_modified"));
}

QString ZNTDropboxFolderitemV2::path() const
{
    return textForKey(QStringLiteral("path_lower"));
}

QString ZNTDropboxFolderitemV2::pathForDisplay() const
{
    return textForKey(QStringLiteral("path_display"));
}

void ZNTDropboxFolderitemV2::appendItems(const QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef>& children)
{
    mItems += children;
}

QString ZNTDropboxFolderitemV2::nameOfPath(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

bool ZNTDropboxFolderitemV2::p_tagIs(const char* tag) const
{
    return textForKey(QStringLiteral(".tag")).compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

} // namespace ZNTDropBoxLib
