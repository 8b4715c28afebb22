#pragma once
// ZNTBibTexEntity: one BibTeX entry: an entry type, a citation key and the
// fields, a property bag of field name to text in the order first set (core's
// Dictionary: names without regard to letter case, so "DOI" and "doi" are one
// field and no field is written twice). The type and the key lie outside the
// bag. Equality (equal()) compares the bags only.
//
// Setting a valid type presets each of its required fields to "n/a"; an
// invalid or missing type is ignored. The field properties below are views
// on fixed names of the bag; any other name stored through setValueForKey is
// a field too.
//
// toString writes the entry on one line, "@type{key,name={value},...}", by
// the rules of ZNTBibTexLib.h (values, key and names made safe), so a value
// can neither end the entry nor start another; the empty text without a type.
//
// Nothing here fails or reports. Held through ZNTBibTexEntityRef; the type is
// shared with whoever supplied it. One thread at a time.

#include "export/bibtex/ZNTBibTexEntityTypeInfo.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace ZNTBibTexLib {

class ZNTBibTexEntity : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    static constexpr const char* kPlaceholder = "n/a";

    // A first page and how many pages through the last (both counted):
    // 12--34 is start 12, length 23; 7 is start 7, length 1; none 0 and 0.
    struct PageRange {
        qint64 start = 0;
        qint64 length = 0;
        qint64 last() const { return length > 1 ? start + length - 1 : start; }
        bool operator==(const PageRange&) const = default;
    };
    // The range a pages text names: "a-b", "a--b" or "a–b" (en dash) a range,
    // "a,b,c" a list from its first to its last page, a lone number one page.
    // A piece's number is its leading digits (0 without any).
    static PageRange pageRangeFromText(QStringView text);

    explicit ZNTBibTexEntity(const ZNTBibTexEntityTypeInfoRef& type = nullptr);

    bool isValid() const override;                   // a bag, a type and a key

    virtual QString type() const;                    // the type's name; "" without a type
    virtual QString toString() const;
    void appendTo(QString& out) const;               // toString onto out

    QString uid() const { return mmUID; }            // the citation key, as set
    void setUid(const QString& key) { mmUID = key; }
    ZNTBibTexEntityTypeInfoRef typeInfo() const { return mmTypeInfo; }
    void setTypeInfo(const ZNTBibTexEntityTypeInfoRef& type);

    // Names joined by " and " under "author" / "editor"; read back split at
    // each " and ", each name trimmed. No names for an empty field.
    virtual QStringList authors() const;
    virtual void setAuthors(const QStringList& names);
    virtual QStringList editors() const;
    virtual void setEditors(const QStringList& names);

    PageRange pages() const;                         // "pages"
    void setPages(const std::optional<PageRange>& range); // "a" for one page, "a--b" else; none stores nothing
    virtual qint64 numberOfPages() const;            // pages().length
    // Whether field is one the type requires; false without a type.
    virtual bool isKeyRequired(const QString& field) const;

    // The field properties: name in the bag on the right.
    QString publisher() const { return p_field("publisher"); }
    void setPublisher(const QString& v) { p_setField("publisher", v); }
    QString title() const { return p_field("title"); }
    void setTitle(const QString& v) { p_setField("title", v); }
    QString year() const { return p_field("year"); }
    void setYear(const QString& v) { p_setField("year", v); }
    QString volume() const { return p_field("volume"); }
    void setVolume(const QString& v) { p_setField("volume", v); }
    QString collection() const { return p_field("series"); }
    void setCollection(const QString& v) { p_setField("series", v); }
    QString school() const { return p_field("school"); }
    void setSchool(const QString& v) { p_setField("school", v); }
    QString organization() const { return p_field("organization"); }
    void setOrganization(const QString& v) { p_setField("organization", v); }
    QString issueNumber() const { return p_field("number"); }
    void setIssueNumber(const QString& v) { p_setField("number", v); }
    QString note() const { return p_field("note"); }
    void setNote(const QString& v) { p_setField("note", v); }
    QString synopsis() const { return p_field("abstract"); }
    void setSynopsis(const QString& v) { p_setField("abstract", v); }
    QString month() const { return p_field("month"); }
    void setMonth(const QString& v) { p_setField("month", v); }
    QString hiddenKey() const { return p_field("key"); }
    void setHiddenKey(const QString& v) { p_setField("key", v); }
    QString annotation() const { return p_field("annote"); }
    void setAnnotation(const QString& v) { p_setField("annote", v); }
    QString booktitle() const { return p_field("booktitle"); }
    void setBooktitle(const QString& v) { p_setField("booktitle", v); }
    QString chapter() const { return p_field("chapter"); }
    void setChapter(const QString& v) { p_setField("chapter", v); }
    QString crossref() const { return p_field("crossref"); }
    void setCrossref(const QString& v) { p_setField("crossref", v); }
    QString edition() const { return p_field("edition"); }
    void setEdition(const QString& v) { p_setField("edition", v); }
    QString howPublished() const { return p_field("howpublished"); }
    void setHowPublished(const QString& v) { p_setField("howpublished", v); }
    QString institution() const { return p_field("institution"); }
    void setInstitution(const QString& v) { p_setField("institution", v); }
    QString journal() const { return p_field("journal"); }
    void setJournal(const QString& v) { p_setField("journal", v); }
    QString keywords() const { return p_field("keywords"); }
    void setKeywords(const QString& v) { p_setField("keywords", v); }

protected:
    QString p_field(const char* name) const;
    void p_setField(const char* name, const QString& value);

private:
    QStringList pp_names(const char* field) const;

    QString mmUID;
    ZNTBibTexEntityTypeInfoRef mmTypeInfo;
};

using ZNTBibTexEntityRef = std::shared_ptr<ZNTBibTexEntity>;

} // namespace ZNTBibTexLib
