#pragma once
// AppBookContributor: an author or a publisher over its DBContributor
// record, with what does not live in that row: the description, the
// picture, the web location and the role ("aut", "pbl") under which it is
// handled. Runs no SQL: the library database builds and stores it; the
// picture of a stored contributor is asked of the owning library on first
// read and then kept.
//
// Exchange file ".fvcnt": serialize()/deserialize() give its dictionary;
// exportTo() writes it into a folder (named after the contributor's name,
// made safe), importFile() reads one back. A file whose role differs from a
// non-empty role of the object changes nothing. Status UnreadableFile when
// a file cannot be read; a "location" that is no dictionary throws ZNTException
// (-1700) after the keys before it took effect.
//
// The record is shared with whoever handed it in. One thread at a time.
#include "core/ZNTObject.h"
#include "database/records/DBContributor.h"
#include "database/records/DBLocation.h"
#include "model/book/AppExchangeFile.h"

#include <QImage>

class AppBookContributor : public ZNTCoreLib::ZNTObject {
public:
    using ZNTObject::deserialize;
    using ZNTObject::serialize;

    static constexpr QLatin1String kExtension{"fvcnt"};
    static constexpr QLatin1String kRoleAuthor{"aut"};
    static constexpr QLatin1String kRolePublisher{"pbl"};

    explicit AppBookContributor(const QString& name);           // a new record; role "aut"
    explicit AppBookContributor(const DBContributorRef& record); // held as given; role "aut"
    explicit AppBookContributor(const FolderItem& file);        // empty role, then the file

    DBContributorRef contributor() const { return mDBContributor; }
    DBContributorRef toDBContributor() const { return mDBContributor; }
    bool isValid() const override;                   // a record is held and is valid
    bool existsInDB() const;

    // The picture; a stored contributor without one asks its library once
    // found (pictureID >= 1), and keeps what it gets.
    QImage image();
    void setImage(const QImage& image) { mimage = image; }
    DBLocationRef location() const { return mDBLocation; }
    void setLocation(const DBLocationRef& location) { mDBLocation = location; }

    QString description;
    QString role{kRoleAuthor};
    QString metadataSourceType;

    Dictionary serialize() const override;
    void deserialize(const Dictionary& data) override;
    FolderItem exportTo(const FolderItem& folder);   // "<name>.fvcnt"; none when nothing written
    // What exportTo() writes, to be written elsewhere (a worker); no data when not valid.
    AppExchangeFile::Form exportForm() const;
    bool importFile(const FolderItem& file);         // false for no item or another extension

protected:
    // A contributor of its own for another thread: copies of the record
    // (same owner) and location; description, role, source and the picture
    // held so far as they are (none is read here).
    ZNTObjectRef p_clone() const override;

private:
    DBContributorRef mDBContributor;
    mutable QImage mimage;
    DBLocationRef mDBLocation;
    QImage pp_loadImage() const;
};
using AppBookContributorRef = std::shared_ptr<AppBookContributor>;
