// The import item: packing, files and locations, dates, formats, merging,
// edit mode, metadata updates and conversions.
#include "staging/DBResourceForImport.h"
#include "staging/ImportItemBooks.h"

#include "ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using ZNTEBookLib::PublicationDate;

namespace {

// Creates the missing folders, writes the bytes and hands the path back, so a call can sit inside
// another expression. A failed open is recorded by a non-fatal check and the path is still
// returned. The file is closed when out goes out of scope, before a caller reads it.
QString putFile(const QString& path, const QByteArray& bytes = QByteArray("bytes"))
{
    // QFile does not create folders, so paths such as "fr/c#d.epub" could not be opened for
    // writing without this step.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

// Gives a file's location in the form the item reports it. The tests compare location strings
// exactly, so the encoding has to be the same on both sides.
QString urlOf(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace

TEST(ImportItem, NewItemDefaults)
{
    DBResourceForImport item{QString()};
    EXPECT_EQ(item.title(), QStringLiteral("Untitled"));
    EXPECT_FALSE(item.uid().isEmpty());
    EXPECT_EQ(item.rating(), 0.0);
    EXPECT_FALSE(item.exists());
    EXPECT_TRUE(item.isStorable());
    // The title decides here: with an empty one the item stops being storable, while a single
    // space is enough to make it storable again. The merge test relies on the same rule.
    item.setTitle(QString());
    EXPECT_FALSE(item.isStorable());
    item.setTitle(QStringLiteral(" "));
    EXPECT_TRUE(item.isStorable());
}

// Separators inside values read back whole; plain values are stored as they are.
TEST(ImportItem, PacksListsWithSeparatorsInside)
{
    struct Row {
        const char* why;
        QStringList authors;
        const char* stored;
    };
    // C++ doubles each backslash, so "x\\" is the two characters x and backslash, and its stored
    // form is x, two backslashes, a separator and y. Escaping the backslash as well keeps the
    // separator after it a real one; otherwise x and y would read back as one name.
    const Row rows[] = {
        {"plain names", {"Ann", "Bob"}, "Ann;Bob"},
        {"a separator inside a name", {"Smith; J.", "Ann"}, "Smith\\; J.;Ann"},
        {"a backslash inside a name", {"a\\b"}, "a\\\\b"},
        {"a name ending in a backslash", {"x\\", "y"}, "x\\\\;y"},
        {"empty elements kept", {"a", "", "b"}, "a;;b"},
        {"no names", {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DBResourceForImport item{QStringLiteral("t")};
        item.setAuthors(r.authors);
        // Checking the stored text as well as the list read back matters: an error made alike in
        // packing and unpacking would still round-trip.
        EXPECT_EQ(item.valueForKey(QStringLiteral("authors")).toString(), QString::fromUtf8(r.stored));
        EXPECT_EQ(item.authors(), r.authors);
    }
    DBResourceForImport item{QStringLiteral("t")};
    item.setKeywords({QStringLiteral("a|b")});
    EXPECT_EQ(item.keywords(), QStringList{QStringLiteral("a|b")});
    // Writes the packed text directly, past the list setter. A trailing separator is not dropped:
    // "Ann;Bob;" unpacks to three elements, the last one empty.
    item.setValueForKey(QStringLiteral("authors"), QStringLiteral("Ann;Bob;"));
    EXPECT_EQ(item.authors(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QString()}));
}

TEST(ImportItem, PacksIdentifiers)
{
    // In the stored text "|" parts the two sides of a pair and "^" parts one pair from the next. A
    // pair with an empty right side keeps its "|", so "isbn|" still reads back as one pair.
    struct Row {
        const char* why;
        QList<Pair> pairs;
        const char* stored;
    };
    const Row rows[] = {
        {"two plain pairs", {Pair(QStringLiteral("isbn"), QStringLiteral("12345")), Pair(QStringLiteral("doi"), QStringLiteral("10.1/x"))},
         "isbn|12345^doi|10.1/x"},
        {"an empty value", {Pair(QStringLiteral("isbn"), QString())}, "isbn|"},
        {"separators inside", {Pair(QStringLiteral("a^b"), QStringLiteral("c|d"))}, "a\\^b|c\\|d"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DBResourceForImport item{QStringLiteral("t")};
        item.setIdentifiers(r.pairs);
        EXPECT_EQ(item.valueForKey(QStringLiteral("identifiers")).toString(), QString::fromUtf8(r.stored));
        const QList<Pair> back = item.identifiers();
        // Fatal on purpose: the loop below indexes both lists by the same position, and a shorter
        // expected list would be read past its end.
        ASSERT_EQ(back.size(), r.pairs.size());
        for (qsizetype i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back.at(i).left.toString(), r.pairs.at(i).left.toString());
            EXPECT_EQ(back.at(i).right.toString(), r.pairs.at(i).right.toString());
        }
    }
    // Empty stored text must mean no pairs, not one pair with two empty sides.
    EXPECT_TRUE(DBResourceForImport(QStringLiteral("t")).identifiers().isEmpty());
}

// File names that URLs and the packing could take apart come back whole.
TEST(ImportItem, FileEntriesRoundTrip)
{
    QTemporaryDir root;
    // A "#" starts a fragment in a URL and "%" starts an escape. "^?^" stands between stored
    // entries and "||" between a location and its language, so these names break if a location is
    // stored without encoding.
    const QStringList names = {QStringLiteral("a#b.epub"), QStringLiteral("100%.epub"), QStringLiteral("x^?^y.epub"),
                               QStringLiteral("Éléphant ü.pdf"), QStringLiteral("p||q.epub")};
    QList<FolderItem> files;
    for (const QString& name : names)
        files.append(FolderItem(putFile(root.filePath(name))));
    DBResourceForImport item{QStringLiteral("t")};
    item.setFilesList(files);
    EXPECT_EQ(item.filesList(), files);
    EXPECT_EQ(item.urls().size(), files.size());
    EXPECT_TRUE(item.hasMultipleFormats());
    // With several files, file() answers the first one.
    EXPECT_EQ(item.file(), files.first());

    // Nothing here states a language: the "fr" expected below comes from the name of the folder
    // that holds the file. The "#" in the name checks that translated entries are encoded too.
    const FolderItem translated(putFile(root.filePath(QStringLiteral("fr/c#d.epub"))));
    item.setFilesLocalizedList({translated});
    EXPECT_EQ(item.filesLocalizedList(), QList<FolderItem>{translated});
    const auto formats = item.formatsLocalizedList();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_TRUE(formats.first()->isLocalized());
    EXPECT_EQ(formats.first()->localizedLanguage(), QStringLiteral("fr"));
}

TEST(ImportItem, FilesAndUrlsKeepWhatTheyMay)
{
    QTemporaryDir root;
    const QString epub = putFile(root.filePath(QStringLiteral("a.epub")));
    const QString picture = putFile(root.filePath(QStringLiteral("a.jpg")));
    const QString second = putFile(root.filePath(QStringLiteral("b.epub")));
    // Order matters, because the rows below pick their expected locations by index: 0 is the local
    // book, 1 the picture, 2 the http location and 3 the ftp one.
    const QStringList given = {urlOf(epub), urlOf(picture), QStringLiteral("http://example.org/a.epub"),
                               QStringLiteral("ftp://example.org/a.epub")};
    struct Row {
        const char* why;
        const char* metasource;
        QStringList kept;
    };
    // The picture is left out in both rows. The ftp location is dropped for the local item and
    // kept under DROPBOX, while the local book and the http location stay in both.
    const Row rows[] = {
        {"a local item", "", {given.at(0), given.at(2)}},
        {"a cloud item keeps any location", "DROPBOX", {given.at(0), given.at(2), given.at(3)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DBResourceForImport item{QStringLiteral("t")};
        // The source type is set before the locations because it decides which of them are kept.
        item.setMetadataSourceType(QString::fromLatin1(r.metasource));
        item.setUrls(given);
        EXPECT_EQ(item.urls(), r.kept);
    }
    // Writing the files list drops the other locations; a nil entry and a
    // picture are left out; setFile replaces the first file only.
    DBResourceForImport item{QStringLiteral("t")};
    // Both locations are accepted, but filesList answers just the local one, so the http location
    // is there to be lost by the next write.
    item.setUrls({QStringLiteral("http://example.org/x.epub"), urlOf(epub)});
    EXPECT_EQ(item.filesList(), QList<FolderItem>{FolderItem(epub)});
    item.setFilesList({FolderItem(), FolderItem(picture), FolderItem(epub), FolderItem(second)});
    EXPECT_EQ(item.urls(), (QStringList{urlOf(epub), urlOf(second)}));
    // The list was a.epub, b.epub; replacing the first entry with b.epub gives b.epub twice.
    // Duplicates are not folded here.
    item.setFile(FolderItem(second));
    EXPECT_EQ(item.filesList(), (QList<FolderItem>{FolderItem(second), FolderItem(second)}));
    DBResourceForImport empty{QStringLiteral("t")};
    // With no first file to replace, setFile adds nothing, so it cannot be used to give an empty
    // item its first file.
    empty.setFile(FolderItem(epub));
    EXPECT_TRUE(empty.rawUrlPath().isEmpty());
}

// No date is no date; a date keeps its precision, also through conversions.
TEST(ImportItem, DatesKeepPrecisionAndNoneStaysNone)
{
    struct Row {
        const char* why;
        const char* stored;                          // nullptr: no date
    };
    const Row rows[] = {{"no date", nullptr}, {"a year", "1999"}, {"a month", "1999-05"}, {"a day", "1999-05-17"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DBResourceForImport item{QStringLiteral("t")};
        if (r.stored)
            item.setPubblicationDate(PublicationDate::parse(QString::fromLatin1(r.stored)));
        // Passing no date does not clear an earlier one: in the "1999" row the date set just
        // before must still read back as "1999". In the first row it must not create a date.
        item.setPubblicationDate(std::nullopt);      // none stores nothing
        const auto date = item.pubblicationDate();
        // The conversions also run for the item without a date, which must come out of them with
        // no date in the book and empty text in the record.
        const AppBookRef book = ImportItemBooks::toAppBook(item);
        const DBResourceRef record = ImportItemBooks::toResource(item);
        if (!r.stored) {
            EXPECT_FALSE(date.has_value());
            EXPECT_FALSE(book->book()->pubblicationDate().has_value());
            EXPECT_TRUE(record->pubblicationDateText().isEmpty());
            // Leaves the dateless row here, since the checks below dereference the optional date.
            continue;
        }
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->text(), QString::fromLatin1(r.stored));
        ASSERT_TRUE(book->book()->pubblicationDate().has_value());
        EXPECT_EQ(book->book()->pubblicationDate()->text(), QString::fromLatin1(r.stored));
        EXPECT_EQ(record->pubblicationDateText(), QString::fromLatin1(r.stored));
    }
}

TEST(ImportItem, CoverBytesAndCoverFileExcludeEachOther)
{
    QTemporaryDir root;
    const QString coverFile = putFile(root.filePath(QStringLiteral("cover.jpg")), QByteArray("file bytes"));
    DBResourceForImport item{QStringLiteral("t")};
    EXPECT_FALSE(item.image().has_value());
    // With a cover file set, image() answers the bytes read from that file.
    item.setImageFile(FolderItem(coverFile));
    EXPECT_EQ(item.image(), std::optional<QByteArray>(QByteArray("file bytes")));
    // Storing bytes drops the cover file, so the item never holds two covers that could disagree.
    item.setImage(QByteArray("stored bytes"));
    EXPECT_TRUE(item.imageFile().isNull());
    EXPECT_EQ(item.image(), std::optional<QByteArray>(QByteArray("stored bytes")));
    // A path with no file behind it is refused, and the refusal must come before the stored bytes
    // are cleared, or the item would lose its cover.
    item.setImageFile(FolderItem(root.filePath(QStringLiteral("missing.jpg"))));
    EXPECT_TRUE(item.imageFile().isNull());
    EXPECT_EQ(item.image(), std::optional<QByteArray>(QByteArray("stored bytes"))); // left as it was
    // The number 2 under this key reads as not loaded, so being non-zero is not enough.
    item.setValueForKey(QStringLiteral("loaded"), 2);
    EXPECT_FALSE(item.loaded());
}

TEST(ImportItem, FormatsOfFilesAndLocations)
{
    QTemporaryDir root;
    const QString epub = putFile(root.filePath(QStringLiteral("a.epub")));
    const QString pdf = putFile(root.filePath(QStringLiteral("b.pdf")));
    const QString translated = putFile(root.filePath(QStringLiteral("de/c.epub")));

    DBResourceForImport local{QStringLiteral("t")};
    local.setUrls({urlOf(epub), QStringLiteral("http://example.org/x.mobi"), urlOf(pdf)});
    local.setFilesLocalizedList({FolderItem(translated)});
    // The argument says whether translated copies are added. With true the list is epub, pdf and
    // then the copy from "de"; with false it is the first two.
    const auto formats = local.formatsList(true);
    ASSERT_EQ(formats.size(), 3);                     // the web location is passed over beside files
    EXPECT_EQ(formats.at(0)->format(), QStringLiteral("epub"));
    EXPECT_FALSE(formats.at(0)->description().isEmpty());
    EXPECT_EQ(formats.at(1)->format(), QStringLiteral("pdf"));
    EXPECT_TRUE(formats.at(2)->isLocalized());
    EXPECT_EQ(local.formatsList(false).size(), 2);
    // Translated copies do not count towards the extensions, and the web location's mobi is passed
    // over beside the files.
    EXPECT_EQ(local.formatsExtensionsList(), (QStringList{QStringLiteral("epub"), QStringLiteral("pdf")}));

    struct Row {
        const char* why;
        const char* metasource;
        const char* url;
        const char* extension;                        // "" for none
    };
    // A query after the extension hides it, so that row has none. The drive row also ends in
    // "a.pdf" and still gives none, so for that source the name after the last "#" is not used.
    const Row rows[] = {
        {"a web book", "", "http://example.org/book.epub", "epub"},
        {"a query after the extension", "", "http://example.org/book.epub?x=1", ""},
        {"a dropbox path", "DROPBOX", "/books/a.pdf#12 KB#a.pdf", "pdf"},
        {"a drive identifier", "GOOGLE_DRIVE", "1AbCdEf#12 KB#a.pdf", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DBResourceForImport item{QStringLiteral("t")};
        item.setMetadataSourceType(QString::fromLatin1(r.metasource));
        item.setUrls({QString::fromLatin1(r.url)});
        EXPECT_EQ(item.formatExtension(), QString::fromLatin1(r.extension));
        EXPECT_FALSE(item.hasMultipleFormats());
    }
    DBResourceForImport typed{QStringLiteral("t")};
    // Without files the extensions come from the type text: it is split at commas, the spaces
    // around each part are trimmed, and "novel", which is no format, is skipped.
    typed.setType(QStringLiteral(" epub , novel,pdf "));
    EXPECT_EQ(typed.formatsExtensionsList(), (QStringList{QStringLiteral("epub"), QStringLiteral("pdf")}));
}

TEST(ImportItem, MergeFillsWhatIsEmpty)
{
    QTemporaryDir root;
    const QString epub = putFile(root.filePath(QStringLiteral("a.epub")));
    const QString pdf = putFile(root.filePath(QStringLiteral("a.pdf")));
    DBResourceForImport target{QStringLiteral("t")};
    target.setFilesList({FolderItem(epub)});
    target.setTitle(QStringLiteral(" "));
    target.setAuthors({QStringLiteral("Ann")});
    // A new item's rating is 0.0, which counts as empty. The 0.5 counts as set, so the higher 4.0
    // of the other item must not replace it.
    target.setRating(0.5);
    DBResourceForImport other{QStringLiteral("Other")};
    other.setFilesList({FolderItem(epub), FolderItem(pdf)});
    // Authors are joined, not just filled in when missing. "ann" matches "Ann" without regard to
    // case and the second "Bob" is a repeat, so one name is added. In the same way the shared epub
    // stays single and the pdf is appended.
    other.setAuthors({QStringLiteral("Bob"), QStringLiteral("ann"), QStringLiteral("Bob")});
    other.setRating(4.0);
    other.setPublisher(QStringLiteral("Pub"));
    other.setPubblicationDate(PublicationDate::parse(QStringLiteral("2001")));
    other.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("1"))});

    target.merge(other);
    EXPECT_EQ(target.filesList(), (QList<FolderItem>{FolderItem(epub), FolderItem(pdf)}));
    EXPECT_EQ(target.title(), QStringLiteral(" "));   // one space is a title
    EXPECT_EQ(target.authors(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(target.rating(), 0.5);
    EXPECT_EQ(target.publisher(), QStringLiteral("Pub"));
    ASSERT_TRUE(target.pubblicationDate().has_value());
    EXPECT_EQ(target.pubblicationDate()->text(), QStringLiteral("2001"));
    EXPECT_EQ(target.identifiers().size(), 1);

    // Merging two items without a date must leave none, not store some default.
    DBResourceForImport undated{QStringLiteral("u")};
    undated.merge(DBResourceForImport(QStringLiteral("v")));
    EXPECT_FALSE(undated.pubblicationDate().has_value());
    // The copy is taken first, as the yardstick for the next step. Merging an item into itself
    // must change nothing, although the lists being read are then also the lists being written.
    const auto before = target.clone();
    target.merge(target);
    EXPECT_TRUE(before->equal(&target));
}

// The same book in another language joins as translated copies in its own
// language (its two-letter code, whatever form it was stored in), one per
// language and format; nothing else of it is taken.
TEST(ImportItem, ATranslationJoinsAsItsTranslatedCopies)
{
    QTemporaryDir root;
    const QString epub = putFile(root.filePath(QStringLiteral("guide.epub")));
    const QString french = putFile(root.filePath(QStringLiteral("guide-fr.pdf")));
    const QString frenchAgain = putFile(root.filePath(QStringLiteral("guide-fr-2.pdf")));
    const QString frenchEpub = putFile(root.filePath(QStringLiteral("guide-fr.epub")));
    DBResourceForImport book{QStringLiteral("Guide")};
    book.setFilesList({FolderItem(epub)});
    book.setLanguage(QStringLiteral("en"));
    // Gives the translation a title and publisher of its own, so the checks at the end can tell
    // that neither reaches the book.
    const auto translation = [](const QString& file, const QString& language) {
        auto item = std::make_shared<DBResourceForImport>(QStringLiteral("Guide de d\u00e9marrage"));
        item->setFilesList({FolderItem(file)});
        item->setLanguage(language);
        item->setPublisher(QStringLiteral("Maison"));
        return item;
    };
    EXPECT_EQ(translation(french, QStringLiteral("fr-FR"))->languageCode(), QStringLiteral("fr"));
    EXPECT_EQ(translation(french, QStringLiteral("fra"))->languageCode(), QStringLiteral("fr"));

    // Whether a copy joins depends on the pair of language code and format. The second PDF is
    // another file, but "fre" also becomes "fr", so it is turned away; the French epub has a new
    // format and joins.
    EXPECT_TRUE(book.mergeAsTranslation(*translation(french, QStringLiteral("fr-FR"))));
    EXPECT_FALSE(book.mergeAsTranslation(*translation(frenchAgain, QStringLiteral("fre"))))
        << "a French PDF is there already";
    EXPECT_TRUE(book.mergeAsTranslation(*translation(frenchEpub, QStringLiteral("fr"))));
    EXPECT_FALSE(book.mergeAsTranslation(*translation(frenchAgain, QStringLiteral("Klingon"))))
        << "no two-letter code: nothing joins";
    // Entries stand in the order they joined, each as location, "||" and language code. The files
    // lie directly in the root folder, so "fr" comes from the translation's own language and not
    // from a folder name.
    EXPECT_EQ(book.rawUrlLocalizedPath(),
              urlOf(french) + QStringLiteral("||fr^?^") + urlOf(frenchEpub) + QStringLiteral("||fr"));
    const auto copies = book.formatsLocalizedList();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies.first()->localizedLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(book.filesList(), QList<FolderItem>{FolderItem(epub)}) << "no format of the book itself";
    EXPECT_EQ(book.title(), QStringLiteral("Guide"));
    EXPECT_TRUE(book.publisher().isEmpty()) << "the translation's metadata stay its own";
    EXPECT_EQ(book.formatsExtensionsList(), QStringList{QStringLiteral("epub")});
}

TEST(ImportItem, EditModeAndCopies)
{
    DBResourceForImport item{QStringLiteral("t")};
    item.setId(7);
    item.setImage(QByteArray("cover"));
    // reviews() hands out the item's own list, so appending to the result changes the item. The
    // address check further down guards this: a list returned by value or rebuilt on each call
    // would lose the review.
    item.reviews().append(std::make_shared<DBReviews>(QStringLiteral("good")));
    // clone() answers a base type, so the cast also checks that the copy is an import item.
    // Identifier, id and cover are copied; reviews are not, and code that needs them on the copy
    // must carry them over.
    const auto copy = std::dynamic_pointer_cast<DBResourceForImport>(item.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->uid(), item.uid());
    EXPECT_EQ(copy->id(), 7);
    EXPECT_EQ(copy->image(), item.image());
    EXPECT_TRUE(copy->reviews().isEmpty());
    EXPECT_EQ(&item.reviews(), &item.reviews());

    EXPECT_FALSE(item.contentsChanged());
    item.enterEditMode();
    EXPECT_FALSE(item.contentsChanged());             // equal bytes are no change
    item.setTitle(QStringLiteral("changed"));
    EXPECT_TRUE(item.contentsChanged());
    // Changes are reported between entering and leaving edit mode. After leaving, the answer is
    // false again, though the test has not set the title back.
    item.exitEditMode();
    EXPECT_FALSE(item.contentsChanged());
}

TEST(ImportItem, UpdatesFromARecord)
{
    QTemporaryDir root;
    const QString coverFile = putFile(root.filePath(QStringLiteral("cover.jpg")), QByteArray("file cover"));
    struct Row {
        const char* why;
        QString coverFile;
        std::optional<QByteArray> cover;
        // Just its being empty or not is compared, so "set" stands for some cover file and is not
        // a path.
        const char* imageFileAfter;                  // "" none
        std::optional<QByteArray> imageAfter;
    };
    // The order of preference is an existing cover file, then the record's picture, then what the
    // item already had. In the second row the path is given but no file exists there, so the
    // picture is stored and the item's cover file stays null.
    const Row rows[] = {
        {"an existing cover file wins", coverFile, QByteArray("picture"), "set", QByteArray("file cover")},
        {"a missing cover file gives way to the picture", root.filePath(QStringLiteral("gone.jpg")), QByteArray("picture"), "",
         QByteArray("picture")},
        {"neither keeps the item's", QString(), std::nullopt, "", QByteArray("old")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DBResourceForImport item{QStringLiteral("t")};
        item.setImage(QByteArray("old"));
        item.setSynopsis(QStringLiteral("old synopsis"));
        item.setPubblicationDate(PublicationDate::parse(QStringLiteral("1990")));
        // The record gets a title and perhaps a cover, nothing more. The update therefore has to
        // wipe the item's synopsis and date, unlike a merge, which keeps what the target has. The
        // cover is the exception: a record without one leaves the item's "old" bytes in place.
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QStringLiteral("The Title"));
        if (!r.coverFile.isEmpty())
            record->setCoverFile(FolderItem(r.coverFile));
        record->setCover(r.cover);
        ImportItemBooks::updateMetadataWithBook(item, record);
        EXPECT_EQ(item.title(), QStringLiteral("The Title"));
        EXPECT_TRUE(item.synopsis().isEmpty());      // copied as the record gives it
        EXPECT_FALSE(item.pubblicationDate().has_value());
        EXPECT_EQ(item.indexInCollection(), -1);
        EXPECT_EQ(item.imageFile().isNull(), QString::fromLatin1(r.imageFileAfter).isEmpty());
        EXPECT_EQ(item.image(), r.imageAfter);
    }
}

TEST(ImportItem, ConvertsToABookWithFormatsAndReviews)
{
    QTemporaryDir root;
    const QString epub = putFile(root.filePath(QStringLiteral("a.epub")));
    const QString pdf = putFile(root.filePath(QStringLiteral("a.pdf")));
    const QString translated = putFile(root.filePath(QStringLiteral("fr/a.epub")));
    DBResourceForImport item{QStringLiteral("Title")};
    item.setFilesList({FolderItem(epub), FolderItem(pdf)});
    item.setFilesLocalizedList({FolderItem(translated)});
    item.setAuthors({QStringLiteral("Smith; J.")});
    item.setImage(QByteArray("cover bytes"));
    item.reviews().append(std::make_shared<DBReviews>(QStringLiteral("same")));
    item.reviews().append(std::make_shared<DBReviews>(QStringLiteral("same")));
    const AppBookRef book = ImportItemBooks::toAppBook(item);
    // Fatal, because the lines below reach through the book to its resource and record.
    ASSERT_TRUE(book->isValid());
    EXPECT_EQ(book->resource()->uid(), item.uid());
    EXPECT_EQ(book->book()->authors(), QStringList{QStringLiteral("Smith; J.")});
    EXPECT_EQ(book->book()->cover(), std::optional<QByteArray>(QByteArray("cover bytes")));
    // The item's own files become formats and the translated one becomes a localization, so the
    // three files split into two and one. The two reviews with the same text end up as one.
    EXPECT_EQ(book->availableFormats().size(), 2);
    EXPECT_EQ(book->availableLocalizations().size(), 1);
    EXPECT_EQ(book->availableReviews().size(), 1);

    DBResourceForImport web{QStringLiteral("Web")};
    // A web location names a format by its extension, yet there is no local file behind it, so the
    // book offers no available format.
    web.setUrls({QStringLiteral("http://example.org/a.epub")});
    EXPECT_TRUE(ImportItemBooks::toAppBook(web)->availableFormats().isEmpty());

    // And back: an item of the book keeps its uid, sort title and reviews.
    const auto again = ImportItemBooks::createWithAppBook(book);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->uid(), item.uid());
    // The files are the two of the book itself; the translated copy must not slip in among them.
    EXPECT_EQ(again->filesList().size(), 2);
    EXPECT_EQ(again->reviews().size(), 1);
    // Both calls answer no item instead of a blank one: the first gets no book, the second a
    // record on which nothing was set. Callers have to check the result.
    EXPECT_FALSE(ImportItemBooks::createWithAppBook(nullptr));
    EXPECT_FALSE(ImportItemBooks::createWithBook(std::make_shared<ZNTEBookLib::ZNTEBook>()));
}

// The library record keeps the holders as the row packs them (a "|" inside
// a name escaped); the book gets them back as a list.
TEST(ImportItem, RightsHoldersReachTheRecordPackedAndTheBookWhole)
{
    DBResourceForImport item{QStringLiteral("t")};
    const QStringList holders{QStringLiteral("Smith | Sons"), QStringLiteral("Jones")};
    // The divider for holders is "|", so the one inside the first name is stored with a backslash
    // before it, while the one between the two names stays bare.
    item.setRightsHolder(holders);
    EXPECT_EQ(item.rawRightsHolder(), QStringLiteral("Smith \\| Sons|Jones"));
    // The two conversions differ: the record takes the packed text unchanged, and the book takes
    // the unpacked list. Passing the list's plain join to the record would split "Smith | Sons"
    // when it is read back.
    EXPECT_EQ(ImportItemBooks::toResource(item)->rightsHolder(), item.rawRightsHolder());
    EXPECT_EQ(ImportItemBooks::toAppBook(item)->book()->rightsHolder(), holders);
}

TEST(ImportItem, AcademicWork)
{
    DBResourceForImport item{QStringLiteral("t")};
    // A null item is a valid question and the answer is no.
    EXPECT_FALSE(ImportItemBooks::isResourceAccademicWork(nullptr));
    auto plain = std::make_shared<DBResourceForImport>(QStringLiteral("t"));
    plain->setType(QStringLiteral("no such label"));
    EXPECT_FALSE(ImportItemBooks::isResourceAccademicWork(plain));
    // Citation data is enough by itself: the type is still the unknown label that gave false just
    // before. The journal item shows the other way, a known type with no citation data.
    plain->setCitationData(QStringLiteral("cit"));
    EXPECT_TRUE(ImportItemBooks::isResourceAccademicWork(plain));
    auto journal = std::make_shared<DBResourceForImport>(QStringLiteral("t"));
    journal->setType(QStringLiteral("jrnal"));
    EXPECT_TRUE(ImportItemBooks::isResourceAccademicWork(journal));
}
