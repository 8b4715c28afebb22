#pragma once
// DBPictures: a row of table "pictures", one stored image with a label. The
// library keeps book covers and the images of collections and contributors
// here; their records refer to it by id ("pictureID").
//
// The image is a picture value (a QImage in the application). The database
// layer writes it through the installed picture service (core/PictureService.h)
// in the controller's preferred format, and a stored value that is still
// bytes reads back decoded, anew on every read; without a service the bytes
// come back as they are. See DBObjectCore for the rules every record keeps.

#include "database/records/DBObjectCore.h"

class DBPictures : public DBObjectCore {
public:
    static constexpr QLatin1String kTable{"pictures"};
    static constexpr QLatin1String kColumnPicture{"picture"};
    static constexpr QLatin1String kColumnLabel{"label"};

    DBPictures() = default;
    explicit DBPictures(const Dictionary& data) : DBObjectCore(data) {}
    explicit DBPictures(const QVariant& picture);    // sets image

    QString nameOfAssociatedDBTable() const override; // "pictures"
    bool isStorable() const override;                // image is present

    QVariant image() const;                          // the picture, or none
    void setImage(const QVariant& picture);          // stored as given
    // The bytes of a picture this program has just encoded: stored as they
    // are, without decoding them again to see that they are a picture.
    void setEncodedImage(const QByteArray& bytes);
    QString label() const;
    void setLabel(const QString& label);             // stored as given

private:
    bool mEncodedHere = false;                       // setEncodedImage: the bytes are known to be a picture
};

using DBPicturesRef = std::shared_ptr<DBPictures>;
