#include "model/book/AppExchangeFile.h"

#include "core/ZNTXmlPlistParser.h"
#include "core/gui/PictureUtilities.h"
#include "database/records/RecordValues.h"
#include "model/book/AppFileNames.h"

#include <QSaveFile>

namespace AppExchangeFile {

FolderItem exportFolder(const FolderItem& folderOrFile)
{
    if (folderOrFile.isNull() || !folderOrFile.exists())
        return {};
    return folderOrFile.isFolder() ? folderOrFile : folderOrFile.parent();
}

FolderItem write(const Dictionary& data, const FolderItem& folder, const QString& name,
                 const QString& fallbackName, const QString& extension)
{
    if (data.isNull() || folder.isNull())
        return {};
    const QString base = AppFileNames::safeName(name, fallbackName, extension.toUtf8().size() + 1);
    const FolderItem target = AppFileNames::confinedChild(folder, base + u'.' + extension);
    if (target.isNull() || target.isFolder())
        return {};
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(data.toVariant());
    QSaveFile file(target.path());
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(writer.toBytes());
    if (!file.commit())
        return {};
    return target;
}

QString pictureText(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const auto bytes = ZNTCoreLib::zntPictureData(picture, QStringLiteral("public.jpeg"));
    return bytes ? RecordValues::base64Lines(*bytes) : QString();
}

std::optional<QImage> pictureFromText(const QString& text)
{
    const QByteArray bytes = RecordValues::fromBase64Text(text);
    if (bytes.isEmpty())
        return std::nullopt;
    return QImage::fromData(bytes);
}

} // namespace AppExchangeFile
