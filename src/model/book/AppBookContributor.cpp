/*
 * Maps a contributor record and its extra fields to and from one dictionary, which is also what
 * export writes and import reads. serialize() takes name and sort from the shared record and the
 * rest from the object; deserialize() writes back into that same record, so other holders see the
 * change. The picture is cached in mimage, which a clone copies as it stands.
 */
#include "model/book/AppBookContributor.h"

#include "core/ZNTException.h"
#include "database/generic/ZNTDBController.h"
#include "database/records/RecordValues.h"
#include "model/book/AppBookOwnerLibrary.h"
#include "model/book/AppExchangeFile.h"

AppBookContributor::AppBookContributor(const QString& name)
    : mDBContributor(std::make_shared<DBContributor>(name))
{
}

AppBookContributor::AppBookContributor(const DBContributorRef& record) : mDBContributor(record) {}

AppBookContributor::AppBookContributor(const FolderItem& file)
    : role(), mDBContributor(std::make_shared<DBContributor>(QString()))
{
    importFile(file);
}

bool AppBookContributor::isValid() const
{
    return mDBContributor && mDBContributor->isValid();
}

ZNTObjectRef AppBookContributor::p_clone() const
{
    auto copy = std::make_shared<AppBookContributor>(
        mDBContributor ? std::dynamic_pointer_cast<DBContributor>(mDBContributor->clone()) : nullptr);
    copy->description = description;
    copy->role = role;
    copy->metadataSourceType = metadataSourceType;
    copy->mimage = mimage;
    if (mDBLocation)
        copy->mDBLocation = std::dynamic_pointer_cast<DBLocation>(mDBLocation->clone());
    return copy;
}

bool AppBookContributor::existsInDB() const
{
    return mDBContributor && mDBContributor->exists();
}

QImage AppBookContributor::pp_loadImage() const
{
    // A picture already held, set or loaded, wins over the library's. When the load gives a null
    // picture, the next call asks again.
    if (mimage.isNull() && existsInDB() && mDBContributor->pictureID() >= 1) {
        if (const auto library = std::dynamic_pointer_cast<AppBookOwnerLibrary>(mDBContributor->owner()))
            mimage = library->imageByID(mDBContributor->pictureID());
    }
    return mimage;
}

QImage AppBookContributor::image()
{
    return pp_loadImage();
}

Dictionary AppBookContributor::serialize() const
{
    if (!mDBContributor)
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("no contributor record"), this);
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("name"), mDBContributor->name());
    d.setValue(QStringLiteral("sort"), mDBContributor->sort());
    d.setValue(QStringLiteral("role"), role);
    if (!description.isEmpty())
        d.setValue(QStringLiteral("description"), RecordValues::base64Lines(description.toUtf8()));
    // May load the picture from the library, so serializing can fill mimage although the method is
    // const.
    const QImage picture = pp_loadImage();
    if (!picture.isNull())
        d.setValue(QStringLiteral("image"), AppExchangeFile::pictureText(picture));
    if (mDBLocation)
        d.setValue(QStringLiteral("location"), mDBLocation->serialize().toVariant());
    return d;
}

void AppBookContributor::deserialize(const Dictionary& data)
{
    if (data.isNull() || data.isEmpty() || !mDBContributor)
        return;
    const QString fileRole = RecordValues::text(data.value(QStringLiteral("role")));
    // Checked before the first setter, so a refused file leaves the record untouched. An object
    // with role "aut" accepts "AUT" but refuses "pbl" and an empty role.
    if (!role.isEmpty() && fileRole.compare(role, Qt::CaseInsensitive) != 0)
        return;
    mDBContributor->setName(RecordValues::text(data.value(QStringLiteral("name"))));
    mDBContributor->setSort(RecordValues::text(data.value(QStringLiteral("sort"))));
    role = fileRole;
    description = QString::fromUtf8(
        RecordValues::fromBase64Text(RecordValues::text(data.value(QStringLiteral("description")))));
    if (data.hasKey(QStringLiteral("image"))) {
        // Text that yields no picture leaves the one held so far in place, as a missing key does.
        if (const auto picture = AppExchangeFile::pictureFromText(RecordValues::text(data.value(QStringLiteral("image")))))
            mimage = *picture;
    }
    if (data.hasKey(QStringLiteral("location"))) {
        const Dictionary ld = Dictionary::fromVariant(data.value(QStringLiteral("location")));
        if (ld.isNull())
            throw ZNTCoreLib::ZNTException(-1700, QStringLiteral("\"location\" is not a dictionary"), this);
        mDBLocation = std::make_shared<DBLocation>();
        mDBLocation->deserialize(ld);
    }
}

AppExchangeFile::Form AppBookContributor::exportForm() const
{
    // Also keeps serialize() from throwing here, since a missing record counts as not valid.
    if (!isValid())
        return {};
    return {serialize(), mDBContributor->name(), QStringLiteral("Untitled"), QString(kExtension)};
}

FolderItem AppBookContributor::exportTo(const FolderItem& folder)
{
    return AppExchangeFile::write(exportForm(), AppExchangeFile::exportFolder(folder));
}

bool AppBookContributor::importFile(const FolderItem& file)
{
    if (file.isNull() || file.extension().compare(kExtension, Qt::CaseInsensitive) != 0)
        return false;
    // The result tells only that the extension matched: a file refused for its role still gives
    // true.
    ZNTObject::deserialize(file);
    return true;
}
