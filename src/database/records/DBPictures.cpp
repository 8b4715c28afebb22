/*
 * Holds one image as a picture value or as encoded bytes, and remembers which setter ran last,
 * because that decides how isStorable tests the column.
 */
#include "database/records/DBPictures.h"

DBPictures::DBPictures(const QVariant& picture)
{
    setImage(picture);
}

QString DBPictures::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBPictures::isStorable() const
{
    // Reads the raw column; image() could decode the whole picture just to show that it is there.
    if (mEncodedHere)
        return !ZNTObjectWithProperties::valueForKey(QString(kColumnPicture)).toByteArray().isEmpty();
    const QVariant picture = image();
    if (picture.metaType().id() == QMetaType::QByteArray)
        return !picture.toByteArray().isEmpty();   // undecoded bytes (no codec installed)
    return picture.isValid();
}

QVariant DBPictures::image() const
{
    return ZNTDBEntity::valueForKey(QString(kColumnPicture));
}

void DBPictures::setImage(const QVariant& picture)
{
    p_set(kColumnPicture, picture);
    // Without this reset, a picture set after encoded bytes would be judged by the byte-array
    // test.
    mEncodedHere = false;
}

void DBPictures::setEncodedImage(const QByteArray& bytes)
{
    p_set(kColumnPicture, bytes);
    mEncodedHere = true;
}

QString DBPictures::label() const
{
    return p_text(kColumnLabel);
}

void DBPictures::setLabel(const QString& label)
{
    p_set(kColumnLabel, label);
}
