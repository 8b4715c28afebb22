// The book-list input of the engine: the application's book list into
// e-book records.
#include "citation/App.h"

#include "core/Pair.h"
#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/PublicationDate.h"

namespace {

bool isKey(const QString& key, const char* name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Base64 as the application writes it (lines of 76); the decoder skips the
// line breaks. The bytes are UTF-8 text.
QString decodedText(const QVariant& value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

} // namespace

QList<ZNTEBookLib::ZNTEBookRef> App::pp_loadListOfBooks(const FolderItem& file) const
{
    QList<ZNTEBookLib::ZNTEBookRef> books;
    const ZNTCoreLib::ZNTXmlPlistParser reader(file);
    const Dictionary root = Dictionary::fromVariant(reader.data());
    if (root.isNull())
        return books;
    const QVariant list = root.value(QStringLiteral("books"));
    if (list.metaType() != QMetaType::fromType<QVariantList>())
        return books;
    for (const QVariant& element : list.toList()) {
        const Dictionary data = Dictionary::fromVariant(element);
        if (data.isNull())
            continue;
        ZNTEBookLib::ZNTEBookRef book = pp_createBookWithData(data);
        if (book->isValid())
            books.append(book);
    }
    return books;
}

// The keys read, each into one property of the record:
//   "title" "audience" "language" "publisher" "subject" (category) "type"
//   "source" "collection" (ownerCollection)             text
//   "date"                     SQL date text "YYYY-MM-DD" (or "YYYY", "YYYY-MM")
//   "description" (synopsis)   Base64 of the text
//   "citdata" (citationData)   Base64 of the citation data text
//   "collectionIndex" (indexInOwnerCollection), "pages" (numberOfPages)  integer
//   "creator" (authors) "rightsholder" "keywords" "notes" (annotations)  array of texts
//   "identifier"               array of "type|value" texts
// Other keys ("status", "uid", "sort", "rating", "reviews", ...) change nothing.
ZNTEBookLib::ZNTEBookRef App::pp_createBookWithData(const Dictionary& data) const
{
    auto book = std::make_shared<ZNTEBookLib::ZNTEBook>();
    for (const auto& [keyValue, value] : data) {
        const QString key = keyValue.toString();
        if (isKey(key, "title"))
            book->setTitle(value.toString());
        else if (isKey(key, "audience"))
            book->setAudience(value.toString());
        else if (isKey(key, "language"))
            book->setLanguage(value.toString());
        else if (isKey(key, "publisher"))
            book->setPublisher(value.toString());
        else if (isKey(key, "subject"))
            book->setCategory(value.toString());
        else if (isKey(key, "type"))
            book->setType(value.toString());
        else if (isKey(key, "source"))
            book->setSource(value.toString());
        else if (isKey(key, "collection"))
            book->setOwnerCollection(value.toString());
        else if (isKey(key, "date"))
            book->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(value.toString())); // unreadable: no date
        else if (isKey(key, "description"))
            book->setSynopsis(decodedText(value));
        else if (isKey(key, "citdata"))
            book->setCitationData(decodedText(value));
        else if (isKey(key, "collectionIndex") || isKey(key, "pages")) {
            bool ok = false;
            const qint64 number = value.toLongLong(&ok);
            if (!ok)
                continue;
            if (isKey(key, "pages"))
                book->setNumberOfPages(number);
            else
                book->setIndexInOwnerCollection(number);
        } else if (isKey(key, "creator"))
            book->setAuthors(pp_stringValues(value));
        else if (isKey(key, "rightsholder"))
            book->setRightsHolder(pp_stringValues(value));
        else if (isKey(key, "keywords"))
            book->setKeywords(pp_stringValues(value));
        else if (isKey(key, "notes"))
            book->setAnnotations(pp_stringValues(value));
        else if (isKey(key, "identifier")) {
            QList<Pair> identifiers;
            for (const QString& text : pp_stringValues(value)) {
                const QStringList pieces = text.split(QLatin1Char('|'));
                if (pieces.size() >= 2)
                    identifiers.append(Pair(pieces.at(0), pieces.at(1)));
            }
            book->setIdentifiers(identifiers);
        }
    }
    return book;
}

QStringList App::pp_stringValues(const QVariant& value)
{
    QStringList texts;
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        return texts; // a single text is no list of one
    for (const QVariant& element : value.toList()) {
        const int kind = element.metaType().id();
        const bool hasText = kind == QMetaType::QString || kind == QMetaType::Bool || kind == QMetaType::LongLong
                          || kind == QMetaType::Int || kind == QMetaType::Double;
        if (!hasText)
            break; // what comes after an element without text form is not read
        texts.append(element.toString());
    }
    return texts;
}
