/*
 * Builds entry types from a fixed table and keeps each one's state as texts in the inherited
 * property dictionary. The factory looks a name up, splits the row's comma-joined columns into
 * lists and hands them to the setters, which join them into one text again; the getters split that
 * text anew on every read. Nothing is cached, so a change to the dictionary shows at the next
 * read. Every factory call makes a separate object, so changing one leaves the others alone.
 */
#include "export/bibtex/ZNTBibTexEntityTypeInfo.h"

#include "export/bibtex/ZNTBibTexLib.h"

namespace ZNTBibTexLib {

namespace {

const QString kName = QStringLiteral("name");
const QString kBookType = QStringLiteral("booktype");
// requiredFields() and optionalFields() read with literals of their own, which must stay equal to
// these two keys; otherwise a stored list reads back as empty.
const QString kRequired = QStringLiteral("required");
const QString kOptional = QStringLiteral("optional");

// The built-in entry types. The lists are ours, not classic BibTeX's:
// "article" requires "volume", a row names one field where BibTeX takes
// either of two, and every optional list ends with "key".
struct TypeRow {
    const char* name;
    // No blanks around the commas: fieldList does not trim, so "title, year" would give a field
    // named " year".
    const char* required;
    const char* optional;
};
constexpr TypeRow kTypes[] = {
    {"article", "author,title,journal,year,volume", "number,pages,month,note,key"},
    {"book", "author,title,publisher,year", "volume,number,series,address,edition,month,note,key"},
    {"booklet", "title", "author,howpublished,address,month,year,note,key"},
    {"inproceedings", "author,title,year,booktitle",
     "editor,volume,number,series,pages,address,month,organization,publisher,note,key"},
    {"inbook", "author,title,year,pages,publisher", "volume,number,series,type,address,month,edition,note,key"},
    {"incollection", "author,title,booktitle,year,publisher",
     "editor,volume,number,series,type,chapter,pages,address,month,edition,note,key"},
    {"manual", "title", "author,organization,address,edition,month,year,note,key"},
    {"mastersthesis", "author,title,school,year", "type,address,month,note,key"},
    {"phdthesis", "author,title,school,year", "type,address,month,note,key"},
    {"proceedings", "title,year", "editor,volume,number,series,address,month,publisher,organization,note,key"},
    {"techreport", "author,title,institution,year", "type,number,address,month,note,key"},
    {"unpublished", "author,title,note", "month,year,key"},
};
constexpr const char* kMiscOptional = "author,title,howpublished,month,year,note,key";

QStringList fieldList(const char* joined)
{
    return QString::fromLatin1(joined).split(QLatin1Char(','));
}

} // namespace

ZNTBibTexEntityTypeInfo::ZNTBibTexEntityTypeInfo(const QString& name)
{
    setValueForKey(kName, name);
}

bool ZNTBibTexEntityTypeInfo::isValid() const
{
    return ZNTObjectWithProperties::isValid() && !name().isEmpty();
}

QString ZNTBibTexEntityTypeInfo::name() const
{
    return valueForKey(kName).toString();
}

void ZNTBibTexEntityTypeInfo::setName(const QString& name)
{
    setValueForKey(kName, name);
}

QString ZNTBibTexEntityTypeInfo::bookType() const
{
    return valueForKey(kBookType).toString();
}

void ZNTBibTexEntityTypeInfo::setBookType(const QString& code)
{
    setValueForKey(kBookType, code);
}

QStringList ZNTBibTexEntityTypeInfo::pp_list(const char* key) const
{
    const QString joined = valueForKey(QLatin1String(key)).toString();
    // Splitting an empty text would yield one empty name rather than no names, so this case is
    // answered first.
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char(','));
}

QStringList ZNTBibTexEntityTypeInfo::requiredFields() const
{
    return pp_list("required");
}

QStringList ZNTBibTexEntityTypeInfo::optionalFields() const
{
    return pp_list("optional");
}

void ZNTBibTexEntityTypeInfo::setOptionalFields(const QStringList& names)
{
    setValueForKey(kOptional, names.join(QLatin1Char(',')));
}

void ZNTBibTexEntityTypeInfo::setRequiredFields(const QStringList& names)
{
    setValueForKey(kRequired, names.join(QLatin1Char(',')));
}

ZNTBibTexEntityTypeInfoRef createBibTexEntityTypeInfo(const QString& name)
{
    for (const TypeRow& row : kTypes) {
        // The whole name must match, so "inbook" passes over "book" and the order of the rows does
        // not matter.
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) != 0)
            continue;
        auto type = std::make_shared<ZNTBibTexEntityTypeInfo>(name);
        type->setOptionalFields(fieldList(row.optional));
        type->setRequiredFields(fieldList(row.required));
        return type;
    }
    auto misc = std::make_shared<ZNTBibTexEntityTypeInfo>(QStringLiteral("misc"));
    // No required list is stored here; requiredFields() then finds an empty text and gives no
    // names.
    misc->setOptionalFields(fieldList(kMiscOptional));
    return misc;
}

ZNTBibTexEntityTypeInfoRef defaultWildCardEntity()
{
    // "misc" has no row in kTypes, so the call runs through the table to the fallback at its end.
    return createBibTexEntityTypeInfo(QStringLiteral("misc"));
}

bool isSpecialEntity(const QString& name)
{
    return name.compare(QLatin1String("string"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("comment"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("preamble"), Qt::CaseInsensitive) == 0;
}

} // namespace ZNTBibTexLib
