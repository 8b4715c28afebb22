#pragma once
// ZNTMarvelQueryResultItem: one entity of the Marvel catalogue (a comic,
// series, character, story, event or creator) as the service sent it: the
// JSON object kept whole as the property dictionary, shared with the page
// it came from, never changed. Comics, series and creators have their own
// classes over this one (ZNTMarvelComic, ZNTMarvelSeries, ZNTMarvelAuthor);
// the other kinds are records of this class.
//
// Accessors read the dictionary at each call and never fail: a missing or
// null value is "", 0, an empty list, no date or a null picture.
//   id            "id" as text (a number in decimal)
//   title         "title", else "name", else "fullName"
//   urls          a reference per object of "urls": its "url", labelled
//                 by its "type"
//   summary lists "creators", "characters", "stories", "events", "series",
//                 "comics": objects with "returned" and "items". Nothing
//                 when "returned" is 0 or less; else every item that has a
//                 name, in order (an item without one, or named "n/a", is
//                 left out). stories() pairs each name with its "type",
//                 authorsAndRoles() with its "role", "n/a" when missing.
//                 A comic's "series" is its own series, not such a list:
//                 series() of a comic is empty.
//
// Pictures. An image object's address is its "path", "/", the rendition
// name of the size and orientation (lastImagePathComponent) and "." with
// its "extension" (".jpg" without one); without a rendition name (sizes
// 0, 4...) path and extension alone, the full-size picture. The service's
// placeholder (a path holding "image_not_available") is no picture.
// thumbnail(), images() and firstImage() download each address through
// imageFromUrl within 10 seconds, blocking: worker threads only. A failed
// download is left out; firstImage() takes the first of the images, or the
// thumbnail when there are none, and downloads one picture at most.
// hasImage() downloads nothing.
//
// Two records are equal when they are of one class and their ids are the
// same text. objectDescription(): twelve lines "Label:value", joined by
// "\n": "Marvel ID:", "URI:", "Title:", "Last Modification Date:" (the text
// as sent), "Thumbnail URL:" (large portrait), "Images URLs." (full size,
// joined by " "), "Creators:" ("name (role)" joined by "; "), "Characters:",
// "Stories:" ("name (type)"), "Events:", "Description:", "Comics:".
//
// Built once, then read; shared by reference; one thread at a time.

#include "core/Pair.h"
#include "core/ZNTDataReference.h"
#include "webservices/core/ZNTWSObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/marvel/ZNTMarvelLib.h"

#include <QImage>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace ZNTMarvelLib {

class ZNTMarvelQueryResultItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    using imageSizes = ZNTWebServiceUtilities::imageSizes;
    static constexpr qint64 kPictureTimeoutSeconds = 10;

    explicit ZNTMarvelQueryResultItem(const Dictionary& data);   // shared
    explicit ZNTMarvelQueryResultItem(const JsonItem& item);     // copied

    QString objectDescription() const override;

    QString id() const;
    QString resourceURI() const;
    QString description() const;
    std::optional<QDateTime> modificationDate() const;           // "modified" read as a date
    QString title() const;
    QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>> urls() const;

    QString thumbnailURL(imageSizes size, imageOrientation orientation) const;
    QImage thumbnail(imageSizes size, imageOrientation orientation) const;
    QStringList imagesUrls(imageSizes size, imageOrientation orientation) const;
    // stopCheck, when set, cancels the download under way and the ones after it.
    QList<QImage> images(imageSizes size, imageOrientation orientation, const std::function<bool()>& stopCheck = {}) const;
    QImage firstImage(imageSizes size, imageOrientation orientation) const;
    // A small thumbnail, or at least one picture among the images.
    bool hasImage() const;

    QStringList authors() const;                                 // "creators"
    QStringList characters() const;
    QList<Pair> stories() const;                                 // (name, type)
    QStringList events() const;
    QStringList series() const;
    QStringList comics() const;
    QList<Pair> authorsAndRoles() const;                         // (name, role) of "creators"

protected:
    // Same id text (letter case ignored, as texts compare here).
    std::optional<QString> p_identity() const override;
    // This class's own description, for the subclasses to build on.
    QString p_itemDescription() const;
    // The items of a summary list that have a name, or nothing when its
    // "returned" is not positive.
    QList<Dictionary> p_namedSummaryItems(const QString& list) const;
    // The value, or the text "n/a" when it is missing.
    static QVariant p_orNotAvailable(const QVariant& value);

private:
    static QString pp_getUrlForImageDict(const QVariant& image, imageSizes size, imageOrientation orientation);
    QString pp_modDate() const;                                  // "modified" as sent
    QStringList pp_names(const QString& list) const;
    QList<Pair> pp_namesWith(const QString& list, const QString& second) const;
};

using ZNTMarvelQueryResultItemRef = std::shared_ptr<ZNTMarvelQueryResultItem>;

// The lines of a description joined as every Marvel record joins them.
QString joinedDescriptionLines(const QStringList& lines);

} // namespace ZNTMarvelLib
