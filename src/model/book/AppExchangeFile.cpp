#include "model/book/AppExchangeFile.h"

#include "core/FileUtilities.h"
#include "core/ZNTXmlPlistParser.h"
#include "core/gui/PictureUtilities.h"
#include "database/records/RecordValues.h"
#include "model/book/AppFileNames.h"
#include "core/gui/PictureDecoding.h"


namespace AppExchangeFile {

FolderItem exportFolder(const FolderItem& folderOrFile)
{
    if (folderOrFile.isNull() || !folderOrFile.exists())
        return {};
    return folderOrFile.isFolder() ? folderOrFile : folderOrFile.parent();
}

FolderItem targetFile(const Form& form, const FolderItem& folder)
{
    if (folder.isNull())
        return {};
    const QString base = AppFileNames::safeName(form.name, form.fallbackName, form.extension.toUtf8().size() + 1);
    return AppFileNames::confinedChild(folder, base + u'.' + form.extension);
}

FolderItem write(const Form& form, const FolderItem& folder, QString* why)
{
    if (form.data.isNull())
        return {};
    const FolderItem target = targetFile(form, folder);
    if (target.isNull() || target.isFolder())
        return {};
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(form.data.toVariant());
    if (!ZNTCoreLib::zntSaveFile(target, writer.toBytes(), why))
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
    return ZNTCoreLib::zntPictureFromBytes(bytes);
}

} // namespace AppExchangeFile
