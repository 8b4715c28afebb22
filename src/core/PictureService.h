#pragma once
// PictureService: everything the layers below the interface ask of pictures.
// Pictures are GUI values (QImage) that core, the database and the e-book
// record keep without linking Qt Gui: a property list writes a picture as
// its PNG bytes, a picture column stores and reads encoded bytes, a record
// makes thumbnails of its cover. The program installs one service at
// start-up (the Qt one, core/gui/QtPictureService.h, through the shell's
// installApplicationServices()); tests install the same or a stand-in.
//
// Without a service nothing is lost: a picture is still recognised by its
// type (QImage, QPixmap) but has no writable form, stored bytes read back as
// bytes, and there are no thumbnails.
//
// Threads: the service's members may be called from any thread at once.
// installPictureService() and the free functions lock, so any thread may
// call them; a caller that holds pictureService()'s answer keeps that
// service alive even when another is installed meanwhile. Install before
// other threads run: a change while they work is safe but gives them a mix.

#include <QByteArray>
#include <QVariant>
#include <memory>
#include <optional>

class PictureService {
public:
    virtual ~PictureService() = default;

    // Whether value holds a picture of this service's kind.
    virtual bool isPicture(const QVariant& value) const = 0;
    // The picture held in bytes; none when they are no picture.
    virtual QVariant decode(const QByteArray& bytes) const = 0;
    // The picture encoded as format ("JPEG", "PNG", "TIFF" or "BMP") at the
    // encoder's default quality; empty when it cannot be encoded.
    virtual QByteArray encode(const QVariant& picture, const char* format) const = 0;
    // The picture in bytes fitted centred into a width x height box (aspect
    // kept, transparent around it), as PNG; none when the bytes are no
    // picture or the box is empty.
    virtual std::optional<QByteArray> scaledCover(const QByteArray& picture, int width, int height) const = 0;
};

using PictureServiceRef = std::shared_ptr<const PictureService>;

// Installs service for everyone (none: no service) and returns the one it
// replaces, so that a scoped installer can put it back.
PictureServiceRef installPictureService(PictureServiceRef service);
PictureServiceRef pictureService();                          // none when none is installed

// Through the installed service, with the answers above when there is none.
bool variantIsPicture(const QVariant& value);                // without a service: a QImage or QPixmap
QVariant decodedPicture(const QByteArray& bytes);            // none for empty bytes
QByteArray encodedPicture(const QVariant& picture, const char* format); // empty for a null format
// A picture value as the PNG bytes a property list or a record keeps; none
// when value is no picture or cannot be encoded.
std::optional<QByteArray> pngOfPicture(const QVariant& value);
std::optional<QByteArray> scaledCoverBytes(const QByteArray& picture, int width, int height);
