#pragma once
// ZNTCitation: one citation style of the citation engine: its description
// (identifier, display-name key, version, author-list rules, default type)
// in the property dictionary, and its variants (ZNTCitationStyle), one per
// group of publication type codes, in the order of the description.
//
// For a book it picks the first variant that lists the book's type code, or
// else the default variant (the first that lists defaultStyleType, which
// then goes along as the type code), puts the reference's number in place of
// the template's first "^0" and hands book, template and code to
// p_createReferenceWithBookAndStyle, the one operation a concrete style
// overrides. The base builds no reference: it answers the empty text.
//
// Description keys (a missing key reads as the empty text, false or 0):
//   "name" name, "localizableName" localizableName, "version" version,
//   "identation" identation (carried, never read), "maxNumOfAuthors"
//   maxNumberOfAuthors, "defaultStyleType" defaultStyleType,
//   "lastAuthConnection" connectionToLastAuthor, "styles" the variants (an
//   array of dictionaries; never stored among the properties). Other keys
//   are kept and written back.
//
// Ownership: the style owns its variants; styles() hands out the list
// itself. One thread at a time. Failures: none reach the caller; a
// reference that cannot be built is the empty text. The constructor with a
// file leaves status UnreadableFile when the file does not read as a dictionary.

#include "citation/ZNTCitationStyle.h"
#include "core/ZNTObjectWithProperties.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace ZNTEBookLib { class ZNTEBook; }

namespace ZNTCitationLib {

class ZNTCitation : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    using ZNTObjectWithProperties::deserialize;
    using ZNTObjectWithProperties::serialize;

    ZNTCitation() = default;
    explicit ZNTCitation(const Dictionary& description);
    explicit ZNTCitation(const FolderItem& file);

    // The property dictionary exists and name() is not empty.
    bool isValid() const override;

    // Replaces the whole description: properties and variants start empty;
    // every key but "styles" is stored as it is, each dictionary of the
    // "styles" array becomes a variant (other elements are skipped). A
    // "styles" value that is not an array ends the pass there, silently.
    void deserialize(const Dictionary& description) override;
    // The description back: the properties, and "styles" with each
    // variant's own dictionary in order.
    Dictionary serialize() const override;

    const QList<ZNTCitationStyleRef>& styles() const { return mmStyles; }
    // The first variant that lists defaultStyleType; none without one.
    ZNTCitationStyleRef defaultStyle() const;

    // The reference of book as number (from 1; 0 reads as 1) in the list
    // being cited. Never fails: the empty text when no variant serves the
    // book or the style cannot build it.
    QString citationReferenceFromBook(const ZNTEBookLib::ZNTEBook& book, quint32 number) const;
    // The non-empty references of books, numbered by their positions (a book
    // without a reference keeps its number, leaving a gap).
    QStringList citationReferenceFromBooks(const QList<std::shared_ptr<ZNTEBookLib::ZNTEBook>>& books) const;

    QString version() const;
    void setVersion(const QString& version);
    QString name() const;
    void setName(const QString& name);
    QString localizableName() const;
    void setLocalizableName(const QString& key);
    bool identation() const;
    void setIdentation(bool identation);
    qint64 maxNumberOfAuthors() const;
    void setMaxNumberOfAuthors(qint64 count);
    QString defaultStyleType() const;
    void setDefaultStyleType(const QString& code);
    QString connectionToLastAuthor() const;
    void setConnectionToLastAuthor(const QString& word);

protected:
    // The reference text of book from the prepared template (its number in
    // place) for the type code by which the variant was chosen. The base
    // answers the empty text.
    virtual QString p_createReferenceWithBookAndStyle(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                                      const QString& typeCode) const;

private:
    QList<ZNTCitationStyleRef> mmStyles;
};

using ZNTCitationRef = std::shared_ptr<ZNTCitation>;

} // namespace ZNTCitationLib
