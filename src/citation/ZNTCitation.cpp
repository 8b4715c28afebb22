/*
 * Holds one citation style and turns books into reference texts with it. Loading splits a
 * description into plain properties, kept in mStorage, and template variants, kept in order in
 * mmStyles; serialize joins them again. For a book, the first variant that has its type is chosen,
 * or else the default one, the template is numbered, and p_createReferenceWithBookAndStyle does
 * the filling. That method returns empty text here, so real references need a derived style that
 * builds them.
 */
#include "citation/ZNTCitation.h"

#include "ebook/record/ZNTEBook.h"

#include <exception>

namespace ZNTCitationLib {

namespace {
// These strings are the keys of the stored description, odd spellings included. Changing one would
// make existing descriptions lose that property.
const QString kVersion = QStringLiteral("version");
const QString kName = QStringLiteral("name");
const QString kLocalizableName = QStringLiteral("localizableName");
const QString kIdentation = QStringLiteral("identation");
const QString kMaxNumOfAuthors = QStringLiteral("maxNumOfAuthors");
const QString kDefaultStyleType = QStringLiteral("defaultStyleType");
const QString kLastAuthConnection = QStringLiteral("lastAuthConnection");
const QString kStyles = QStringLiteral("styles");
} // namespace

ZNTCitation::ZNTCitation(const Dictionary& description)
{
    deserialize(description);
}

// The call names the base because the deserialize of this class, which takes a dictionary, can
// hide the overload that takes a file.
ZNTCitation::ZNTCitation(const FolderItem& file)
{
    ZNTObject::deserialize(file);
}

// Variants are not checked, so a named style with none can be valid and yet give no references.
bool ZNTCitation::isValid() const
{
    return ZNTObjectWithProperties::isValid() && !name().isEmpty();
}

// Replaces everything loaded before. The "styles" key is matched in any letter case and kept out
// of mStorage; the other entries become properties.
void ZNTCitation::deserialize(const Dictionary& description)
{
    // Taken first: the description may be this style's own dictionary.
    const QList<Dictionary::Entry> entries(description.begin(), description.end());
    if (mStorage.isNull())
        mStorage = Dictionary::create();
    else
        mStorage.clear();
    mmStyles.clear();
    for (const auto& [key, value] : entries) {
        if (key.toString().compare(kStyles, Qt::CaseInsensitive) != 0) {
            setValueForKey(key, value);
            continue;
        }
        if (value.metaType() != QMetaType::fromType<QVariantList>())
            return; // the keys after it stay unread
        // Elements that are not dictionaries are skipped. The order is kept, since the lookups
        // take the first variant that matches.
        for (const QVariant& element : value.toList()) {
            const Dictionary variant = Dictionary::fromVariant(element);
            if (!variant.isNull())
                mmStyles.append(std::make_shared<ZNTCitationStyle>(variant));
        }
    }
}

// A style without storage gives a null dictionary, not an empty one. The variants are written as a
// list even when there are none.
Dictionary ZNTCitation::serialize() const
{
    if (mStorage.isNull())
        return Dictionary();
    Dictionary out = Dictionary::create();
    for (const auto& [key, value] : mStorage)
        out.setValue(key, valueForKey(key));
    QVariantList variants;
    for (const ZNTCitationStyleRef& variant : mmStyles)
        variants.append(variant->data().toVariant());
    out.setValue(kStyles, variants);
    return out;
}

ZNTCitationStyleRef ZNTCitation::defaultStyle() const
{
    const QString code = defaultStyleType();
    if (code.isEmpty())
        return nullptr;
    for (const ZNTCitationStyleRef& variant : mmStyles) {
        if (variant->hasType(code))
            return variant;
    }
    return nullptr;
}

// A number of 0 counts as 1. Standard exceptions end in an empty text; other kinds pass through to
// the caller.
QString ZNTCitation::citationReferenceFromBook(const ZNTEBookLib::ZNTEBook& book, quint32 number) const
{
    try {
        const QString type = book.type();
        ZNTCitationStyleRef chosen;
        QString code;
        for (const ZNTCitationStyleRef& variant : mmStyles) {
            if (variant->hasType(type)) {
                chosen = variant;
                code = type;
                break;
            }
        }
        if (!chosen) {
            // The default variant formats the book as its own type, so a
            // book of a type the style lacks still gets a reference.
            chosen = defaultStyle();
            // The code must change along with the variant. For a "techrprt" book with the default
            // "monogrph", template and builder code are then both those of a book.
            code = defaultStyleType();
        }
        if (!chosen)
            return QString();
        QString templateText = chosen->dataTemplate();
        // Only the first "^0" is replaced: "[^0]" with number 3 gives "[3]". Doing it before the
        // book's data goes in keeps a "^0" in a title untouched.
        const qsizetype at = templateText.indexOf(QLatin1String("^0"));
        if (at >= 0)
            templateText.replace(at, 2, QString::number(number > 0 ? number : 1));
        return p_createReferenceWithBookAndStyle(book, templateText, code);
    } catch (const std::exception&) {
        return QString(); // a reference that cannot be built leaves its place empty
    }
}

// Numbers follow the position in the input: for a book, a null and a book, the references are
// numbered 1 and 3. Nulls and empty references are left out, so an index in the result need not
// match one in the input.
QStringList ZNTCitation::citationReferenceFromBooks(const QList<std::shared_ptr<ZNTEBookLib::ZNTEBook>>& books) const
{
    QStringList references;
    for (qsizetype i = 0; i < books.size(); ++i) {
        if (!books.at(i))
            continue;
        const QString reference = citationReferenceFromBook(*books.at(i), quint32(i + 1));
        if (!reference.isEmpty())
            references.append(reference);
    }
    return references;
}

QString ZNTCitation::p_createReferenceWithBookAndStyle(const ZNTEBookLib::ZNTEBook&, const QString&, const QString&) const
{
    return QString();
}

QString ZNTCitation::version() const { return valueForKey(kVersion).toString(); }
void ZNTCitation::setVersion(const QString& version) { setValueForKey(kVersion, version); }
QString ZNTCitation::name() const { return valueForKey(kName).toString(); }
void ZNTCitation::setName(const QString& name) { setValueForKey(kName, name); }
QString ZNTCitation::localizableName() const { return valueForKey(kLocalizableName).toString(); }
void ZNTCitation::setLocalizableName(const QString& key) { setValueForKey(kLocalizableName, key); }
bool ZNTCitation::identation() const { return valueForKey(kIdentation).toBool(); }
void ZNTCitation::setIdentation(bool identation) { setValueForKey(kIdentation, identation); }
// Qt converts an invalid or non-numeric value to 0, so 0 may also mean that no maximum was given.
qint64 ZNTCitation::maxNumberOfAuthors() const { return valueForKey(kMaxNumOfAuthors).toLongLong(); }
void ZNTCitation::setMaxNumberOfAuthors(qint64 count) { setValueForKey(kMaxNumOfAuthors, count); }
QString ZNTCitation::defaultStyleType() const { return valueForKey(kDefaultStyleType).toString(); }
void ZNTCitation::setDefaultStyleType(const QString& code) { setValueForKey(kDefaultStyleType, code); }
QString ZNTCitation::connectionToLastAuthor() const { return valueForKey(kLastAuthConnection).toString(); }
void ZNTCitation::setConnectionToLastAuthor(const QString& word) { setValueForKey(kLastAuthConnection, word); }

} // namespace ZNTCitationLib
