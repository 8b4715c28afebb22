#pragma once
// ZNTWikiThumbnail: a page of a page-image answer: its thumbnail's address
// and size, and the name of the page's image file. Built over the page's
// own dictionary, shared with the answer; every accessor reads its member
// when called ("" or 0 when absent, also when "thumbnail" is no object).
//   url        "thumbnail"."source"
//   imageSize  "thumbnail"."width" x "thumbnail"."height"
//   pageImage  "pageimage"
//   image      the picture at url(), downloaded (10 seconds at most) at
//              every call; null for an empty address or a failed download,
//              and no request for an empty address
// uid, title and exists are the product record's (ZNTAWSItem: "ASIN",
// "Title", which matches MediaWiki's "title" as keys ignore letter case).
// objectDescription(): the product record's description, then "URL: ",
// "Size:<width> x <height>" and "Page:" lines. image() blocks: worker
// threads only. Read-only otherwise: any thread.

#include "webservices/amazon/ZNTAWSItem.h"

#include <QSize>
#include <functional>

namespace ZNTWikiMediaLib {

class ZNTWikiThumbnail : public ZNTAWSLib::ZNTAWSItem {
public:
    static constexpr qint64 kPictureTimeout = 10;  // seconds

    explicit ZNTWikiThumbnail(const Dictionary& data) : ZNTAWSItem(data) {} // shared
    explicit ZNTWikiThumbnail(const JsonItem& item) : ZNTAWSItem(item) {}   // reads nothing: an empty record

    QString objectDescription() const override;

    virtual QString url() const { return textOf(p_valueForDict(QStringLiteral("thumbnail"), QStringLiteral("source"))); }
    virtual QSize imageSize() const;
    virtual QString pageImage() const { return textForKey(QStringLiteral("pageimage")); }
    // stopCheck, when set, cancels the download.
    virtual QImage image(const std::function<bool()>& stopCheck = {}) const;
};

} // namespace ZNTWikiMediaLib
