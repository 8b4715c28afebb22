#pragma once
// ZNTComicVineQueryResultsItem: a record of a comic database answer (an
// issue, volume, series, person, character, story arc, publisher, or an
// entry of a credit list), and the base of the typed records. Its whole
// state is the property dictionary; nothing is cached.
//
// Building from an element (fromElement<T>, create): the element's
// children are walked by the web-service core's walk (a child holding text
// or CDATA is stored under its name, a later one of a name replacing the
// earlier; any other child goes to p_parseXmlNotTextNode), then "objtype"
// is set to the element's name. The nested elements read here:
//   "publisher"          a record made by create()
//   "image"              a dictionary of its children's texts (children
//                        without content are left out)
//   "character_credits"  a list of ZNTComicVineCharacter, one per child;
//   "person_credits"     ZNTComicVineAuthor;
//   "story_arc_credits"  ZNTComicVineStoryArc; each list stored only when
//                        it holds a record
// A subclass with nested elements of its own hands the others on to this
// class's handler, or not (the character and the story arc do not).
//
// create() chooses the class by the element's name (letter case ignored):
//   volume ZNTComicVineCollection, issue ZNTComicVineIssue, series
//   ZNTComicVineSeries, person ZNTComicVineAuthor, character
//   ZNTComicVineCharacter, story_arc ZNTComicVineStoryArc, results: by the
//   kind its own "api_detail_url" child names (entityTypeForURL: volume,
//   issue, series, person, character; any other kind a plain record; no
//   such child, or one without text: none), anything else a plain record.
//
// Accessors never fail: an absent value is "", 0, false, none or an empty
// list. Equality (equal()): records of one class with the same "id",
// letter case ignored. Descriptions are lines "Label:value" joined by "\n"
// (the subclasses add theirs after the base's), "n/a" for a missing date
// or record, "YES"/"NO" for a flag. Built once by the thread reading the
// answer, then only read; shared by reference. image() downloads: worker
// threads only.

#include "core/Pair.h"
#include "webservices/core/ZNTWSObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace ZNTComicVineLib {

class ZNTComicVineAuthor;
class ZNTComicVineCharacter;
class ZNTComicVineIssue;
class ZNTComicVineStoryArc;
class ZNTComicVineQueryResultsItem;
using ZNTComicVineQueryResultsItemRef = std::shared_ptr<ZNTComicVineQueryResultsItem>;

class ZNTComicVineQueryResultsItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    using imageSizes = ZNTWebServiceUtilities::imageSizes;
    static constexpr qint64 kImageTimeout = 10;    // seconds, of image()

    ZNTComicVineQueryResultsItem() = default;
    explicit ZNTComicVineQueryResultsItem(const Dictionary& data) : ZNTWSObject(data) {} // shared

    // A T read from element (none: an empty record without "objtype").
    template <class T>
    static std::shared_ptr<T> fromElement(const ZNTMetadataLib::XmlNodeRef& element)
    {
        auto record = std::make_shared<T>();
        static_cast<ZNTComicVineQueryResultsItem*>(record.get())->p_readElement(element);
        return record;
    }
    // The record of the class element's name selects; none for none. A
    // detail's kind is read against apiHost, the settings' when empty.
    static ZNTComicVineQueryResultsItemRef create(const ZNTMetadataLib::XmlNodeRef& element, const QString& apiHost = QString());

    QString objectDescription() const override;

    virtual QString uid() const;                   // "id"
    virtual QString summary() const;               // "deck"
    virtual QString description() const;           // "description", as sent
    virtual QString name() const;                  // "name"
    virtual QString type() const;                  // "objtype"; "n/a" when empty
    virtual QString url() const;                   // "site_detail_url"
    virtual bool hasImage() const;                 // an "image" dictionary with an entry
    // The first non-empty link of the size's row:
    //   1 small   thumb_url, icon_url, tiny_url
    //   2 medium  medium_url, small_url, screen_url
    //   3 large   screen_large_url, super_url
    //   4         super_url
    //   other     super_url, screen_large_url, medium_url, small_url,
    //             screen_url, thumb_url, icon_url, tiny_url
    virtual QString imageURL(imageSizes size) const;
    // "aliases" split at the two characters backslash and "n" (as the
    // service writes them; a line feed is no separator), empty pieces left out.
    virtual QStringList aliases() const;
    virtual ZNTComicVineQueryResultsItemRef publisher() const;
    virtual QString publisherName() const;
    virtual QString apiUrl() const;                // "api_detail_url"
    virtual std::optional<QDateTime> creationDate() const;     // "date_added"
    virtual std::optional<QDateTime> modificationDate() const; // "date_last_updated"
    virtual QList<std::shared_ptr<ZNTComicVineCharacter>> characters() const;
    virtual QStringList charactersNames() const;
    virtual QList<std::shared_ptr<ZNTComicVineAuthor>> authors() const;
    virtual QStringList authorsNames() const;
    virtual QList<std::shared_ptr<ZNTComicVineStoryArc>> storyArcs() const;
    virtual QStringList storyArcsNames() const;

    // The picture at imageURL(size) within kImageTimeout; null without a
    // link or for any failure. Blocks the calling worker (never the
    // event-loop thread); stopCheck, when set, cancels the download.
    QImage image(imageSizes size, const std::function<bool()>& stopCheck = {}) const;

protected:
    // Reads element's children, then sets "objtype" to its name.
    void p_readElement(const ZNTMetadataLib::XmlNodeRef& element);
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
    std::optional<QString> p_identity() const override;
    // The description's lines; a subclass appends its own to the base's.
    virtual QStringList p_descriptionLines() const;

    // What several record kinds share.
    // A T read from element, stored under its name when valid.
    template <class T>
    void p_storeRecordOf(const ZNTMetadataLib::XmlNodeRef& element)
    {
        const auto record = fromElement<T>(element);
        if (record->isValid())
            setValueForKey(element->name(), objectVariant(record));
    }
    // An issue record of each child element, stored as a list under
    // element's name when one is valid.
    void p_storeIssuesOf(const ZNTMetadataLib::XmlNodeRef& element);
    // The records of class T in the list under key.
    template <class T>
    QList<std::shared_ptr<T>> p_recordsUnder(const QString& key) const
    {
        QList<std::shared_ptr<T>> records;
        const QVariant value = valueForKey(key);
        if (value.metaType().id() != QMetaType::QVariantList)
            return records;
        for (const QVariant& element : value.toList()) {
            if (auto record = variantObject<T>(element))
                records.append(std::move(record));
        }
        return records;
    }
    // The record of class T under key; none when it holds anything else.
    template <class T>
    std::shared_ptr<T> p_recordUnder(const QString& key) const
    {
        return variantObject<T>(valueForKey(key));
    }
    // (name, issue number) of each issue under key.
    QList<Pair> p_issuesNameAndNumberUnder(const QString& key) const;
    qint64 p_numberOfAppearances() const;          // "count_of_issue_appearances"
    QString p_gender() const;                      // "gender": 1 Male, 2 Female, 3 Other, else ""

    // "name(number)" of an issue; "n/a" for none.
    static QString p_issueText(const std::shared_ptr<ZNTComicVineIssue>& issue);
    // The ISSUES block: a rule of 22 "=", "ISSUES", the rule, then a tab,
    // the name, " (", the number and ")" per pair; nothing for no pairs.
    static QStringList p_issuesBlock(const QList<Pair>& issues);
    static QString p_dayText(const std::optional<QDateTime>& date);    // "yyyy-MM-dd" or "n/a"
    static QString p_momentText(const std::optional<QDateTime>& date); // "yyyy-MM-dd HH:mm:ss" or "n/a"
    static QString p_flagText(bool flag);                              // "YES" or "NO"
    static bool p_isNamed(const ZNTMetadataLib::XmlNodeRef& element, QLatin1String name);

private:
    // The record of a detail answer's "results" element.
    static ZNTComicVineQueryResultsItemRef mm_createFromResultsNode(const ZNTMetadataLib::XmlNodeRef& results,
                                                                    const QString& apiHost);
    QStringList pp_namesList(const QString& key) const;
};

} // namespace ZNTComicVineLib
