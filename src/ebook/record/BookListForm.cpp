/*
 * Carries a book between the e-book record and its dictionary form, in both directions. One key
 * table drives both: writing walks the table and lets the field of each row decide what goes in,
 * reading walks the dictionary and looks up the row of each key. What the record does not hold
 * travels beside it in the owner's values. Synopsis and citation data cross as Base64, and the
 * type passes through a mapping that the caller may give.
 */
#include "ebook/record/BookListForm.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "core/VariantConversions.h"
#include "ebook/record/ZNTEBook.h"


namespace ZNTEBookLib {

namespace {

// Ties a table row to its case in writeField and its case in readField; a new key needs the row
// and both cases.
enum class Field {
    Status, Uid, Title, Audience, Language, Publisher, Date, Subject, Type, Source, Description, Creator,
    RightsHolder, Identifier, Keywords, Notes, Sort, Rating, CitationData, Collection, CollectionIndex, Pages,
    Reviews,
};

struct FormRow {
    QLatin1String key;
    Field field;
};

// The key table, in the order written (see the header).
constexpr FormRow kFormRows[] = {
    {QLatin1String("status"), Field::Status},
    {QLatin1String("uid"), Field::Uid},
    {QLatin1String("title"), Field::Title},
    {QLatin1String("audience"), Field::Audience},
    {QLatin1String("language"), Field::Language},
    {QLatin1String("publisher"), Field::Publisher},
    {QLatin1String("date"), Field::Date},
    {QLatin1String("subject"), Field::Subject},
    {QLatin1String("type"), Field::Type},
    {QLatin1String("source"), Field::Source},
    {QLatin1String("description"), Field::Description},
    {QLatin1String("creator"), Field::Creator},
    {QLatin1String("rightsholder"), Field::RightsHolder},
    {QLatin1String("identifier"), Field::Identifier},
    {QLatin1String("keywords"), Field::Keywords},
    {QLatin1String("notes"), Field::Notes},
    {QLatin1String("sort"), Field::Sort},
    {QLatin1String("rating"), Field::Rating},
    {QLatin1String("citdata"), Field::CitationData},
    {QLatin1String("collection"), Field::Collection},
    {QLatin1String("collectionIndex"), Field::CollectionIndex},
    {QLatin1String("pages"), Field::Pages},
    {QLatin1String("reviews"), Field::Reviews},
};

// Gives a pointer into the constant table, or nullptr for a key the form does not know, which the
// reader then skips.
const FormRow* formRowOf(const QString& key)
{
    for (const FormRow& row : kFormRows) {
        // Letter case aside, only a key of the same length can match.
        if (key.size() == row.key.size() && key.compare(row.key, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

QVariantList textList(const QStringList& texts)
{
    QVariantList list;
    list.reserve(texts.size());
    for (const QString& text : texts)
        list.append(text);
    return list;
}

// UTF-8 in Base64, in lines of 76 as the form has always been written.
QString encodedText(const QString& text)
{
    const QByteArray encoded = text.toUtf8().toBase64();
    QString lines;
    lines.reserve(encoded.size() + encoded.size() / 76 + 1);
    // 75 bytes of UTF-8 make 100 characters of Base64: a line of 76, a break and a line of 24. No
    // break follows the last line, and an empty text gives no line at all.
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        if (at > 0)
            lines += QLatin1Char('\n');
        // The bytes from mid() live until the end of this statement, long enough for += to copy
        // them through the view.
        lines += QLatin1String(encoded.mid(at, 76));
    }
    return lines;
}

// The default decoder skips what is not Base64: the line breaks among it.
QString decodedText(const QVariant& value)
{
    return QString::fromUtf8(QByteArray::fromBase64(variantText(value).toLatin1()));
}

QList<Pair> identifiersOf(const QVariant& value)
{
    QList<Pair> identifiers;
    for (const QString& text : bookListTexts(value)) {
        const QStringList pieces = text.split(QLatin1Char('|'));
        // A text without a bar splits into a single piece and is left out; "ISBN|9780306406157"
        // gives the pair of both sides.
        if (pieces.size() >= 2)
            identifiers.append(Pair(pieces.at(0), pieces.at(1)));
    }
    return identifiers;
}

QString mapped(const BookTypeMapping& mapping, const QString& text)
{
    // An empty std::function throws when called, so it has to be tested first.
    return mapping ? mapping(text) : text;
}

// Puts at most one entry into the form. Title, language and the like are written even when empty;
// the cases with a condition leave their key out instead.
void writeField(Dictionary& form, const FormRow& row, const ZNTEBook& book, const BookListOwnerValues& owner,
                const BookTypeMapping& typeCodeOfLabel)
{
    const QString key = row.key;
    switch (row.field) {
    case Field::Status:
        break; // written before the record's fields
    case Field::Uid: form.setValue(key, owner.uid); break;
    case Field::Title: form.setValue(key, book.title()); break;
    case Field::Audience: form.setValue(key, book.audience()); break;
    case Field::Language: form.setValue(key, book.language()); break;
    case Field::Publisher: form.setValue(key, book.publisher()); break;
    case Field::Date:
        if (const std::optional<PublicationDate> date = book.pubblicationDate())
            form.setValue(key, date->text());
        break;
    case Field::Subject: form.setValue(key, book.category()); break;
    case Field::Type: form.setValue(key, mapped(typeCodeOfLabel, book.type())); break;
    case Field::Source: form.setValue(key, book.source()); break;
    case Field::Description: form.setValue(key, encodedText(book.synopsis())); break;
    case Field::Creator: form.setValue(key, textList(book.authors())); break;
    case Field::RightsHolder: form.setValue(key, textList(book.rightsHolder())); break;
    case Field::Identifier: {
        QStringList identifiers;
        // The two halves are joined with the bar that identifiersOf splits at when the form is
        // read.
        for (const Pair& identifier : book.identifiers())
            identifiers.append(identifier.left.toString() + QLatin1Char('|') + identifier.right.toString());
        form.setValue(key, textList(identifiers));
        break;
    }
    case Field::Keywords: form.setValue(key, textList(book.keywords())); break;
    case Field::Notes: form.setValue(key, textList(book.annotations())); break;
    case Field::Sort: form.setValue(key, owner.sort); break;
    case Field::Rating: form.setValue(key, book.rating()); break;
    case Field::CitationData:
        if (!book.citationData().isEmpty())
            form.setValue(key, encodedText(book.citationData()));
        break;
    case Field::Collection: form.setValue(key, book.ownerCollection()); break;
    case Field::CollectionIndex: form.setValue(key, book.indexInOwnerCollection()); break;
    case Field::Pages:
        if (book.numberOfPages() > 0)
            form.setValue(key, book.numberOfPages());
        break;
    case Field::Reviews:
        // toList() alone would also turn a QStringList into a list; the type test lets only a
        // QVariantList through.
        if (owner.reviews.metaType().id() == QMetaType::QVariantList && !owner.reviews.toList().isEmpty())
            form.setValue(key, owner.reviews);
        break;
    }
}

// Hands one value to the record, or to owner for what the record does not keep. It is the mirror
// of writeField: Base64 texts are decoded, and the type goes through the opposite mapping.
void readField(Field field, const QVariant& value, ZNTEBook& book, BookListOwnerValues& owner,
               const BookTypeMapping& typeLabelOfCode)
{
    switch (field) {
    case Field::Status: break; // read whether there is a record or not
    case Field::Uid: owner.uid = variantText(value); break;
    case Field::Title: book.setTitle(variantText(value)); break;
    case Field::Audience: book.setAudience(variantText(value)); break;
    case Field::Language: book.setLanguage(variantText(value)); break;
    case Field::Publisher: book.setPublisher(variantText(value)); break;
    case Field::Date: book.setPubblicationDate(PublicationDate::parse(variantText(value))); break; // unreadable: none
    case Field::Subject: book.setCategory(variantText(value)); break;
    case Field::Type: book.setType(mapped(typeLabelOfCode, variantText(value))); break;
    case Field::Source: book.setSource(variantText(value)); break;
    case Field::Description: book.setSynopsis(decodedText(value)); break;
    case Field::Creator: book.setAuthors(bookListTexts(value)); break;
    case Field::RightsHolder: book.setRightsHolder(bookListTexts(value)); break;
    case Field::Identifier: book.setIdentifiers(identifiersOf(value)); break;
    case Field::Keywords: book.setKeywords(bookListTexts(value)); break;
    case Field::Notes: book.setAnnotations(bookListTexts(value)); break;
    case Field::Sort: owner.sort = variantText(value); break;
    case Field::Rating:
        // The setter is called only with a number, so a text such as "abc" cannot turn the rating
        // into 0.
        if (const std::optional<double> rating = variantReal(value))
            book.setRating(*rating);
        break;
    case Field::CitationData: book.setCitationData(decodedText(value)); break;
    case Field::Collection: book.setOwnerCollection(variantText(value)); break;
    case Field::CollectionIndex:
        if (const std::optional<double> index = variantReal(value))
            book.setIndexInOwnerCollection(*index);
        break;
    case Field::Pages:
        if (const std::optional<qint64> pages = variantInteger(value))
            book.setNumberOfPages(*pages);
        break;
    case Field::Reviews: owner.reviews = value; break;
    }
}

} // namespace

Dictionary bookListForm(const ZNTEBook* book, const BookListOwnerValues& owner, const BookTypeMapping& typeCodeOfLabel)
{
    Dictionary form = Dictionary::create();
    // Written before the test for a record, so that a book without one still has its status. Row 0
    // has to stay the "status" row, since its key is taken by position.
    if (owner.status)
        form.setValue(QString(kFormRows[0].key), *owner.status);
    if (!book)
        return form;
    // The Status case of writeField does nothing, so this pass does not touch the status set
    // above.
    for (const FormRow& row : kFormRows)
        writeField(form, row, *book, owner, typeCodeOfLabel);
    return form;
}

BookListOwnerValues readBookListForm(const Dictionary& form, ZNTEBook* book, const BookTypeMapping& typeLabelOfCode)
{
    BookListOwnerValues owner;
    if (form.isNull())
        return owner;
    // Only keys present in the form are visited: a field whose key is missing keeps the record's
    // value. Should two keys differ in letter case alone, the one that comes later wins.
    for (const auto& [keyValue, value] : form) {
        const FormRow* row = formRowOf(keyValue.toString());
        if (!row)
            continue;
        // The status needs no record. The uid, sort title and reviews go through readField and are
        // read only together with one.
        if (row->field == Field::Status)
            owner.status = variantInteger(value);
        else if (book)
            readField(row->field, value, *book, owner, typeLabelOfCode);
    }
    return owner;
}

QStringList bookListTexts(const QVariant& value)
{
    // A QStringList holds nothing but texts and needs no check of its elements.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    QStringList texts;
    if (value.metaType().id() != QMetaType::QVariantList)
        return texts; // a single text is no list of one
    // A list of "a", a dictionary and "b" gives "a" alone.
    for (const QVariant& element : value.toList()) {
        const int kind = element.metaType().id();
        const bool hasText = kind == QMetaType::QString || kind == QMetaType::Bool || variantIsNumber(element);
        if (!hasText)
            break; // what comes after an element without text form is not read
        texts.append(variantText(element));
    }
    return texts;
}

} // namespace ZNTEBookLib
