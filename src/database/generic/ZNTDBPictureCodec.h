#pragma once
// ZNTDBPictureCodec: how the database layer turns pictures into bytes and
// bytes into pictures. Pictures are GUI values and this layer stays on Qt
// Core, so the program installs the codec at start-up, before other threads
// run (ZNTDBQtPictureCodec.h gives the one over QImage).
//
// Without a codec the layer never decodes: picture columns and "picture"
// keys read back as their bytes, so nothing stored is lost, and a picture
// value finds no encoder, so it is not written.
// installPictureCodec() and the readers may be called from any thread.

#include <QByteArray>
#include <QVariant>

namespace ZNTDatabaseLib {

struct ZNTDBPictureCodec {
    // Whether a value is a picture; when not given, core's variantIsPicture.
    bool (*isPicture)(const QVariant& value) = nullptr;
    // The picture held in bytes; none when they are no picture.
    QVariant (*decode)(const QByteArray& bytes) = nullptr;
    // The picture encoded as format ("JPEG", "PNG", "TIFF" or "BMP") at the
    // encoder's default quality; empty when it cannot be encoded.
    QByteArray (*encode)(const QVariant& picture, const char* format) = nullptr;
};

void installPictureCodec(const ZNTDBPictureCodec& codec);
bool pictureCodecInstalled();                       // a decoder and an encoder are installed
bool variantIsDBPicture(const QVariant& value);
// Through the installed codec. decodedPicture() gives none without a decoder.
QVariant decodedPicture(const QByteArray& bytes);
QByteArray encodedPicture(const QVariant& picture, const char* format);
// The encoder's format name for a uniform type identifier ("public.jpeg" ->
// "JPEG"); nullptr for any other identifier. Letter case is ignored.
const char* pictureFormatForType(const QString& uniformTypeIdentifier);

} // namespace ZNTDatabaseLib
