#pragma once
// ZNTWikiPageInfo: one page of an information query: content model,
// language, size, last revision, time of the last change, display title
// and addresses. Built over the page's own dictionary, shared with the
// answer; every accessor reads its member when called ("", 0 or false when
// absent; never a failure).
//   contentModel "contentmodel"          language         "pagelanguage"
//   htmlLanguageCode "pagelanguagehtmlcode"  languageDirection "pagelanguagedir"
//   length "length"                      lastRevisionID   "lastrevid"
//   modificationDateStr "touched"        displayTitle     "displaytitle"
//   fullURL "fullurl"   editURL "editurl"   canonicalURL "canonicalurl"
//   readable     the page has a "readable" member, whatever its value
//   exists       the page has neither "missing" nor "invalid" (MediaWiki
//                reports the information of a title without a page too)
//   modificationDate  "touched" as written by MediaWiki, in UTC
//                ("2014-04-04T10:41:16Z", letter case ignored; a date alone
//                is that day's midnight UTC); none for an empty or
//                unreadable text
// objectDescription(): the product record's description, then one line per
// value, the date read as "Modification Date (from date):" in the system's
// long date and time formats (local time), or "... Parsing Failed!".
// Read-only: any thread.

#include "webservices/amazon/ZNTAWSItem.h"

#include <QDateTime>
#include <optional>

namespace ZNTWikiMediaLib {

class ZNTWikiPageInfo : public ZNTAWSLib::ZNTAWSItem {
public:
    explicit ZNTWikiPageInfo(const Dictionary& data) : ZNTAWSItem(data) {} // shared
    explicit ZNTWikiPageInfo(const JsonItem& item) : ZNTAWSItem(item) {}   // reads nothing: an empty record

    QString objectDescription() const override;
    bool exists() const override;

    virtual QString contentModel() const { return textForKey(QStringLiteral("contentmodel")); }
    virtual QString language() const { return textForKey(QStringLiteral("pagelanguage")); }
    virtual QString htmlLanguageCode() const { return textForKey(QStringLiteral("pagelanguagehtmlcode")); }
    virtual QString languageDirection() const { return textForKey(QStringLiteral("pagelanguagedir")); }
    virtual qint64 length() const { return integerForKey(QStringLiteral("length")); }
    virtual qint64 lastRevisionID() const { return integerForKey(QStringLiteral("lastrevid")); }
    virtual QString modificationDateStr() const { return textForKey(QStringLiteral("touched")); }
    virtual std::optional<QDateTime> modificationDate() const;
    virtual QString displayTitle() const { return textForKey(QStringLiteral("displaytitle")); }
    virtual QString fullURL() const { return textForKey(QStringLiteral("fullurl")); }
    virtual QString editURL() const { return textForKey(QStringLiteral("editurl")); }
    virtual QString canonicalURL() const { return textForKey(QStringLiteral("canonicalurl")); }
    virtual bool readable() const;
};

} // namespace ZNTWikiMediaLib
