// The dictionary form of a book: what it writes, and books read back from it.
#include "BookTestSupport.h"

#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/BookListForm.h"

using ZNTEBookLib::PublicationDate;

namespace {

// Through a property-list text and back, as a package's "metadata.plist" travels.
Dictionary throughPlist(const Dictionary& form)
{
    // Writing and reading use separate parsers joined only by the text, so the result holds what
    // the property list can carry and not the variants that were put in.
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(form.toVariant());
    const ZNTCoreLib::ZNTXmlPlistParser reader(writer.toString());
    return Dictionary::fromVariant(reader.data());
}

} // namespace

class BookDictionary : public BookTest {
protected:
    // A book with every field of the form filled, with texts outside ASCII.
    OpenBookRef fullBook()
    {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        auto& book = *record;
        book.setTitle(QStringLiteral("Les Misérables"));
        book.setAudience(QStringLiteral("adult"));
        book.setLanguage(QStringLiteral("fr"));
        book.setPublisher(QStringLiteral("Éditions Ωmega"));
        book.setPubblicationDate(QDate(1862, 4, 3));
        book.setCategory(QStringLiteral("Roman"));
        // This is the label, not the code. The form stores "comic", so the tests expect the type
        // to change on its way through, unlike the other texts.
        book.setType(QStringLiteral("Comic Book"));
        book.setSource(QStringLiteral("Bibliothèque"));
        // The synopsis is long enough to need several Base64 lines. The opening takes 17 bytes of
        // UTF-8 and the 120 symbols take 3 each, 377 in total, which encode to 504 characters: six
        // lines of 76 and one of 48.
        book.setSynopsis(QString::fromUtf8("Jean Valjean — ") + QString(120, QChar(0x263A)));
        book.setAuthors({QStringLiteral("Victor Hugo")});
        book.setRightsHolder({QStringLiteral("Domaine public")});
        // The lower-case scheme and the hyphens are there to be normalised: the form is expected
        // to hold "ISBN|9780306406157".
        book.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("978-0-306-40615-7"))});
        book.setKeywords({QStringLiteral("Paris"), QStringLiteral("révolution")});
        book.setAnnotations({QStringLiteral("à relire")});
        book.setRating(4.5);
        book.setCitationData(QStringLiteral("author = {Hugo, Victor} — ü"));
        book.setOwnerCollection(QStringLiteral("Œuvres"));
        book.setIndexInOwnerCollection(2);
        book.setNumberOfPages(1463);
        auto result = std::make_shared<OpenBook>(record);
        // The three flags add up to 28, the number the tests look for in the form and in the books
        // read back.
        result->setStatus(4 | 16 | 8);
        // No source is set here, in contrast to the second review; this one is recognised as the
        // user's own and is written with the source "myreview".
        auto own = std::make_shared<DBReviews>(QStringLiteral("Un chef-d'œuvre."));
        own->setCreationDate(QDate(2020, 1, 2));
        auto foreign = std::make_shared<DBReviews>(QStringLiteral("Long."));
        foreign->setSource(QStringLiteral("GoodReads"));
        foreign->setCreationDate(QDate(2019, 5, 6));
        // The order matters, because the tests find the own review before the foreign one by
        // index.
        result->addReview(own, foreign);
        // The sort text belongs to the resource and not to the record, so it has to be carried by
        // the form separately from the bibliographic fields.
        result->resource()->setSort(QStringLiteral("Misérables, Les"));
        return result;
    }
};

TEST_F(BookDictionary, WithoutMetadataOnlyTheStatus)
{
    // The book is built on a null record, so serialize() must not read any metadata. Even the uid
    // stays out of the form, leaving the status as the single key.
    OpenBook book{ZNTEBookLib::ZNTEBookRef()};
    book.setStatus(5);
    const Dictionary form = book.serialize();
    EXPECT_EQ(form.keys(), QVariantList{QStringLiteral("status")});
    EXPECT_EQ(form.value(QStringLiteral("status")).toLongLong(), 5);
}

TEST_F(BookDictionary, KeysAndTheirForms)
{
    const OpenBookRef book = fullBook();
    const Dictionary form = book->serialize();
    // The keys are compared as a list, so their order counts as well as their presence. A new
    // field in the form has to be added here at its position.
    EXPECT_EQ(form.keys(),
              (QVariantList{QStringLiteral("status"), QStringLiteral("uid"), QStringLiteral("title"),
                            QStringLiteral("audience"), QStringLiteral("language"), QStringLiteral("publisher"),
                            QStringLiteral("date"), QStringLiteral("subject"), QStringLiteral("type"),
                            QStringLiteral("source"), QStringLiteral("description"), QStringLiteral("creator"),
                            QStringLiteral("rightsholder"), QStringLiteral("identifier"), QStringLiteral("keywords"),
                            QStringLiteral("notes"), QStringLiteral("sort"), QStringLiteral("rating"),
                            QStringLiteral("citdata"), QStringLiteral("collection"), QStringLiteral("collectionIndex"),
                            QStringLiteral("pages"), QStringLiteral("reviews")}));
    EXPECT_EQ(form.value(QStringLiteral("status")).toLongLong(), 28);
    EXPECT_EQ(form.value(QStringLiteral("uid")).toString(), book->resource()->uid());
    EXPECT_EQ(form.value(QStringLiteral("date")).toString(), QStringLiteral("1862-04-03"));
    EXPECT_EQ(form.value(QStringLiteral("type")).toString(), QStringLiteral("comic"));
    EXPECT_EQ(form.value(QStringLiteral("identifier")).toList(), QVariantList{QStringLiteral("ISBN|9780306406157")});
    EXPECT_EQ(form.value(QStringLiteral("sort")).toString(), QStringLiteral("Misérables, Les"));

    // Every text as UTF-8: the description and citation data in Base64 lines of 76.
    const QString description = form.value(QStringLiteral("description")).toString();
    EXPECT_TRUE(description.contains(QLatin1Char('\n')));
    for (const QString& line : description.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 76);
    // fromBase64 by default skips characters outside its alphabet, so the line breaks need not be
    // removed before decoding.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(description.toLatin1())), book->book()->synopsis());
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(form.value(QStringLiteral("citdata")).toString().toLatin1())),
              book->book()->citationData());

    // The own review keeps its marker, never its label.
    const QVariantList reviews = form.value(QStringLiteral("reviews")).toList();
    // Stops the test before the indexed reads below if a review was lost.
    ASSERT_EQ(reviews.size(), 2);
    EXPECT_EQ(Dictionary::fromVariant(reviews.at(0)).value(QStringLiteral("source")).toString(), QStringLiteral("myreview"));
    EXPECT_EQ(Dictionary::fromVariant(reviews.at(1)).value(QStringLiteral("source")).toString(), QStringLiteral("GoodReads"));
}

TEST_F(BookDictionary, OptionalKeysAreLeftOut)
{
    const OpenBookRef book = bookWith(QStringLiteral("Plain"));
    const Dictionary form = book->serialize();
    for (const char* key : {"citdata", "pages", "reviews", "date"})
        EXPECT_FALSE(form.hasKey(QString::fromLatin1(key))) << key;   // no date: none written, not today
    // Some fields keep their key when nothing was set: the collection index is then written as -1,
    // whereas a missing page count leaves its key out.
    EXPECT_EQ(form.value(QStringLiteral("collectionIndex")).toLongLong(), -1);
    EXPECT_EQ(form.value(QStringLiteral("description")).toString(), QString());
}

TEST_F(BookDictionary, RoundTripThroughAPropertyList)
{
    const OpenBookRef source = fullBook();
    const Dictionary form = throughPlist(source->serialize());
    // A null dictionary would mean that the property-list text could not be read back, and the
    // field checks below would then only repeat that failure.
    ASSERT_FALSE(form.isNull());

    OpenBook target;
    // Gives the target a review beforehand, to show that reading a form appends to the reviews and
    // does not replace them: one existing plus two read makes three, with the own review at index
    // 1 and the foreign one at index 2.
    target.addReview(std::make_shared<DBReviews>(QStringLiteral("Already here.")));
    target.deserialize(form);
    const auto& a = *source->book();
    const auto& b = *target.book();
    EXPECT_EQ(target.status(), 28);                            // as stored, favourite and removable both
    EXPECT_EQ(target.resource()->uid(), source->resource()->uid());
    EXPECT_EQ(target.resource()->sort(), QStringLiteral("Misérables, Les"));
    EXPECT_EQ(b.title(), a.title());
    EXPECT_EQ(b.audience(), a.audience());
    EXPECT_EQ(b.language(), a.language());
    EXPECT_EQ(b.publisher(), a.publisher());
    EXPECT_EQ(b.pubblicationDate(), a.pubblicationDate());
    EXPECT_EQ(b.category(), a.category());
    EXPECT_EQ(b.type(), QStringLiteral("comic"));               // the code the form holds
    // The record holds the code after reading, and the book turns it back into the label for
    // display, so the user sees the original wording.
    EXPECT_EQ(target.typeLabel(), QStringLiteral("Comic Book"));
    EXPECT_EQ(b.source(), a.source());
    EXPECT_EQ(b.synopsis(), a.synopsis());
    EXPECT_EQ(b.authors(), a.authors());
    EXPECT_EQ(b.rightsHolder(), a.rightsHolder());
    EXPECT_EQ(b.identifiers().size(), 1);
    EXPECT_EQ(b.identifiers().first().right.toString(), QStringLiteral("9780306406157"));
    EXPECT_EQ(b.keywords(), a.keywords());
    EXPECT_EQ(b.annotations(), a.annotations());
    EXPECT_EQ(b.rating(), 4.5);
    EXPECT_EQ(b.citationData(), a.citationData());
    EXPECT_EQ(b.ownerCollection(), a.ownerCollection());
    EXPECT_EQ(b.indexInOwnerCollection(), 2);
    EXPECT_EQ(b.numberOfPages(), 1463);
    ASSERT_EQ(target.availableReviews().size(), 3);            // added to the one it had
    EXPECT_TRUE(target.availableReviews().at(1)->isOwnReview());
    EXPECT_EQ(target.availableReviews().at(1)->creationDate().date(), QDate(2020, 1, 2));
    EXPECT_EQ(target.availableReviews().at(2)->source(), QStringLiteral("GoodReads"));

    // Written again, the form is the same.
    const Dictionary again = target.serialize();
    // Reviews are left out because the target holds three and the form two. The uid can be
    // compared since the target took over the source's, and the type matches because both forms
    // hold the code.
    for (const auto& [key, value] : form) {
        if (key.toString() == QLatin1String("reviews"))
            continue;
        EXPECT_TRUE(variantEquals(again.value(key), value)) << key.toString().toStdString();
    }
}

TEST_F(BookDictionary, ABookWithoutDateStaysWithoutDate)
{
    const OpenBookRef source = bookWith(QStringLiteral("Undated"));
    OpenBook target;
    target.deserialize(throughPlist(source->serialize()));
    // Checked on the record and on the resource, as both expose a publication date and neither may
    // be given a substitute.
    EXPECT_FALSE(target.book()->pubblicationDate());
    EXPECT_FALSE(target.resource()->pubblicationDate());

    auto year = bookWith(QStringLiteral("Year"));
    // A date known only to the year must come back as "1851", without a month or day filled in.
    year->book()->setPubblicationDate(PublicationDate::parse(QStringLiteral("1851")));
    OpenBook yearTarget;
    yearTarget.deserialize(year->serialize());
    EXPECT_EQ(yearTarget.book()->pubblicationDate()->text(), QStringLiteral("1851"));
}

TEST_F(BookDictionary, ReadingOddValues)
{
    Dictionary form = Dictionary::create();
    // The capital letter is deliberate: keys are matched without regard to case.
    form.setValue(QStringLiteral("Title"), QStringLiteral("Known in another case"));
    form.setValue(QStringLiteral("ownerdb_rootfolder"), QStringLiteral("/somewhere"));   // the drag text's own
    // The first entry has a part too many and is still accepted as an ISBN; the second has no
    // separator and is dropped, which leaves one identifier.
    form.setValue(QStringLiteral("identifier"),
                  QVariantList{QStringLiteral("ISBN|9780306406157|extra"), QStringLiteral("no bar")});
    form.setValue(QStringLiteral("keywords"), QStringLiteral("not a list"));
    form.setValue(QStringLiteral("status"), QStringLiteral("abc"));
    // A number given as text is still accepted, unlike the status above, whose text is not a
    // number.
    form.setValue(QStringLiteral("pages"), QStringLiteral("12"));
    // The plain text is skipped, while the empty dictionary still counts as a review, so one is
    // added.
    form.setValue(QStringLiteral("reviews"), QVariantList{QStringLiteral("not a review"), Dictionary::create().toVariant()});
    form.setValue(QStringLiteral("description"),
                  QStringLiteral("w6l0w6k=\r\n"));                                      // "éte" in UTF-8, CRLF kept
    form.setValue(QStringLiteral("sort"), QString());

    OpenBook book;
    // The status and keywords are set beforehand so that the two reactions to a bad value can be
    // told apart: an unreadable status leaves the old 3 in place, but keywords that are not a list
    // clear the old ones.
    book.setStatus(3);
    book.book()->setKeywords({QStringLiteral("old")});
    book.deserialize(form);
    EXPECT_EQ(book.book()->title(), QStringLiteral("Known in another case"));
    ASSERT_EQ(book.book()->identifiers().size(), 1);
    EXPECT_EQ(book.book()->identifiers().first().left.toString(), QStringLiteral("ISBN"));
    EXPECT_TRUE(book.book()->keywords().isEmpty());            // not a list: emptied
    EXPECT_EQ(book.status(), 3);                               // not a number: kept
    EXPECT_EQ(book.book()->numberOfPages(), 12);
    EXPECT_EQ(book.availableReviews().size(), 1);              // only the dictionary
    // The encoded text gives the five bytes C3 A9 74 C3 A9, and the line break after it adds
    // nothing to the synopsis.
    EXPECT_EQ(book.book()->synopsis(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(book.resource()->sort(), book.titleForSort());   // empty "sort": made from the title

    // Saved before the next read, because an empty uid in a form must not wipe the identity the
    // book already has; an empty title is likewise ignored.
    const QString uid = book.resource()->uid();
    Dictionary emptyUid = Dictionary::create();
    emptyUid.setValue(QStringLiteral("uid"), QString());
    emptyUid.setValue(QStringLiteral("title"), QString());
    book.deserialize(emptyUid);
    EXPECT_EQ(book.resource()->uid(), uid);
    EXPECT_EQ(book.book()->title(), QStringLiteral("Known in another case"));
    // A null dictionary changes nothing, so a form that could not be parsed does not clear the
    // book.
    book.deserialize(Dictionary());
    EXPECT_EQ(book.book()->title(), QStringLiteral("Known in another case"));
}

// The citation engine reads the book list that the application writes: the
// engine's reader is the book-list form read without a type mapping, so
// every field the application writes must come back from the property list
// it travels in, the type as its code.
TEST_F(BookDictionary, TheEngineReadsEveryFieldTheApplicationWrites)
{
    const OpenBookRef source = fullBook();
    const Dictionary form = throughPlist(source->serialize());
    ASSERT_FALSE(form.isNull());

    ZNTEBookLib::ZNTEBook read;
    // The record receives the bibliographic fields. The status, uid, sort text and reviews belong
    // to the owner of the record and come back in a separate structure, which the write at the end
    // needs again.
    const ZNTEBookLib::BookListOwnerValues owner = ZNTEBookLib::readBookListForm(form, &read);
    const auto& a = *source->book();
    EXPECT_EQ(read.title(), a.title());
    EXPECT_EQ(read.audience(), a.audience());
    EXPECT_EQ(read.language(), a.language());
    EXPECT_EQ(read.publisher(), a.publisher());
    EXPECT_EQ(read.pubblicationDate(), a.pubblicationDate());
    EXPECT_EQ(read.category(), a.category());
    EXPECT_EQ(read.type(), QStringLiteral("comic"));               // the code, as the styles dispatch on it
    EXPECT_EQ(read.source(), a.source());
    EXPECT_EQ(read.synopsis(), a.synopsis());
    EXPECT_EQ(read.authors(), a.authors());
    EXPECT_EQ(read.rightsHolder(), a.rightsHolder());
    ASSERT_EQ(read.identifiers().size(), 1);
    EXPECT_EQ(read.identifiers().first().left.toString(), QStringLiteral("ISBN"));
    EXPECT_EQ(read.identifiers().first().right.toString(), QStringLiteral("9780306406157"));
    EXPECT_EQ(read.keywords(), a.keywords());
    EXPECT_EQ(read.annotations(), a.annotations());
    EXPECT_EQ(read.rating(), a.rating());
    EXPECT_EQ(read.citationData(), a.citationData());
    EXPECT_EQ(read.ownerCollection(), a.ownerCollection());
    EXPECT_EQ(read.indexInOwnerCollection(), a.indexInOwnerCollection());
    EXPECT_EQ(read.numberOfPages(), a.numberOfPages());
    // The status is optional, so a form without one can be told from a stored status of 0.
    EXPECT_EQ(owner.status, std::optional<qint64>(28));
    EXPECT_EQ(owner.uid, source->resource()->uid());
    EXPECT_EQ(owner.sort, QStringLiteral("Misérables, Les"));
    EXPECT_EQ(owner.reviews.toList().size(), 2);

    // And what the engine reads, written back by the same table, is the form.
    ZNTEBookLib::BookListOwnerValues same = owner;
    // Writing needs both halves of what was read: the record alone would lack the owner's values.
    const Dictionary again = ZNTEBookLib::bookListForm(&read, same);
    EXPECT_EQ(again.keys(), form.keys());
    // Reviews are compared here too, unlike in the round trip through a book, because the owner
    // values held no earlier reviews to add to.
    for (const auto& [key, value] : form)
        EXPECT_TRUE(variantEquals(again.value(key), value)) << key.toString().toStdString();
}
