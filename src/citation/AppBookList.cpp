// The book-list input of the engine: the application's book list into
// e-book records.
#include "citation/App.h"

#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/BookListForm.h"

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

// The keys and how each value reads are the book-list form's
// (ebook/record/BookListForm.h), the one table the application writes with;
// the type code goes into the record as it stands, and what only the
// application keeps ("status", "uid", "sort", "reviews") changes nothing.
ZNTEBookLib::ZNTEBookRef App::pp_createBookWithData(const Dictionary& data) const
{
    auto book = std::make_shared<ZNTEBookLib::ZNTEBook>();
    ZNTEBookLib::readBookListForm(data, book.get());
    return book;
}

QStringList App::pp_stringValues(const QVariant& value)
{
    return ZNTEBookLib::bookListTexts(value);
}
