/*
 * Checks what a record holds after merge has brought in the values of another one. Most tests
 * build two records, merge the second into the first and compare the result with literal texts or
 * with a copy taken beforehand. The expectations follow one pattern: a single value is taken over
 * only where the receiving record has a gap, while lists and subjects are united with the
 * receiving record's entries first. The fill helper gives the two sides different values, so each
 * expected value tells which side it came from.
 */
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ZNTEBook.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using namespace ZNTEBookLib;

namespace {

// A record with every merged property set.
void fill(ZNTEBook& book, const QString& tag)
{
    // Texts begin with the tag, so "other" gives "other title" and a failed comparison shows which
    // record the value came from.
    book.setTitle(tag + QStringLiteral(" title"));
    // A picture, date or number cannot carry the tag, so these are chosen by comparing it with
    // "other"; every other tag takes the second value.
    book.setCover(tag == QLatin1String("other") ? pngBytes() : jpegBytes());
    book.setType(tag + QStringLiteral(" type"));
    book.setCategory(tag + QStringLiteral(" subject"));
    book.setLanguage(tag + QStringLiteral(" language"));
    book.setPublisher(tag + QStringLiteral(" publisher"));
    book.setPubblicationDate(PublicationDate::parse(tag == QLatin1String("other") ? QStringLiteral("1951") : QStringLiteral("2001-02-03")));
    book.setSynopsis(tag + QStringLiteral(" description"));
    book.setRating(tag == QLatin1String("other") ? 3.5 : 2.0);
    book.setAccrualPeriodicity(tag + QStringLiteral(" periodicity"));
    book.setAccrualPolicy(tag + QStringLiteral(" policy"));
    book.setAudience(tag + QStringLiteral(" audience"));
    book.setSource(tag + QStringLiteral(" source"));
    book.setAuthors({tag + QStringLiteral(" author")});
    // The tag is the identifier's value here, which gives the stored texts "uuid|this" and
    // "uuid|other" expected further down.
    book.setIdentifiers({Pair(QStringLiteral("uuid"), tag)});
    book.setOwnerCollection(tag + QStringLiteral(" series"));
    book.setIndexInOwnerCollection(tag == QLatin1String("other") ? 4 : 2);
    book.setKeywords({tag + QStringLiteral(" keyword")});
    book.setAnnotations({tag + QStringLiteral(" note")});
    book.setRightsHolder({tag + QStringLiteral(" holder")});
    book.setNumberOfPages(tag == QLatin1String("other") ? 300 : 100);
}

} // namespace

TEST(EBookMerge, EmptyRecordTakesEverything)
{
    ZNTEBook book;
    ZNTEBook other;
    fill(other, QStringLiteral("other"));
    // Location and citation data lie outside what fill sets; they are added to show that merge
    // leaves them with the other record.
    other.setValueForKey(QString(kKeyLocation), QStringLiteral("file:///other.epub"));
    other.setCitationData(QStringLiteral("<citdata/>"));
    // A clone, so that a merge writing into the other record could not change the reference values
    // along with it.
    const Dictionary before = other.data().clone();

    book.merge(other);
    // The cover is missing from these keys because it is compared by its bytes right after the
    // loop.
    for (const char* key : {"title", "type", "subject", "language", "publisher", "date", "description", "rating",
                            "accrualperiodicity", "accrualpolicy", "audience", "source", "creator", "identifier",
                            "series", "seriesIdx", "keywords", "annotations", "rightsholder", "pagescount"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(variantEquals(book.valueForKey(QString::fromLatin1(key)), other.valueForKey(QString::fromLatin1(key))));
    }
    EXPECT_EQ(book.cover(), pngBytes());
    EXPECT_EQ(book.pubblicationDate()->text(), QStringLiteral("1951"));
    // The absent index is -1, not 0: it is a gap and is filled.
    EXPECT_EQ(book.indexInOwnerCollection(), 4);
    // Neither record is given a source type here, yet the receiving one has to report this text
    // after a merge.
    EXPECT_EQ(book.metadataSourceType(), QStringLiteral("MULTISRC"));
    for (const char* kept : {"location", "citrawdata", "coverURL", "containerFormat"})
        EXPECT_FALSE(book.data().hasKey(QString::fromLatin1(kept))) << kept;

    // The other record is not changed.
    EXPECT_EQ(other.data().count(), before.count());
    // The equal count rules out an added key; this loop then rules out a changed value under the
    // old ones.
    for (const auto& [key, value] : before)
        EXPECT_TRUE(variantEquals(other.valueForKey(key), value)) << key.toString().toStdString();
}

TEST(EBookMerge, FullRecordKeepsItsValues)
{
    ZNTEBook book;
    fill(book, QStringLiteral("this"));
    // The merge changes this record in place, so its earlier values have to be cloned first.
    const Dictionary before = book.data().clone();
    ZNTEBook other;
    fill(other, QStringLiteral("other"));

    book.merge(other);
    // Only single-valued keys are listed. Subject, creator, identifier, keywords, annotations and
    // rightsholder are left out because they grow and are compared below.
    for (const char* key : {"title", "cover", "type", "language", "publisher", "date", "description", "rating",
                            "accrualperiodicity", "accrualpolicy", "audience", "source", "series", "seriesIdx",
                            "pagescount"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(variantEquals(book.valueForKey(QString::fromLatin1(key)), before.value(QString::fromLatin1(key))));
    }
    // Lists and subjects gain the other's entries after their own.
    EXPECT_EQ(book.category(), QStringLiteral("this subject;other subject"));
    EXPECT_EQ(book.authors(), (QStringList{QStringLiteral("this author"), QStringLiteral("other author")}));
    EXPECT_EQ(book.keywords(), (QStringList{QStringLiteral("this keyword"), QStringLiteral("other keyword")}));
    EXPECT_EQ(book.annotations(), (QStringList{QStringLiteral("this note"), QStringLiteral("other note")}));
    EXPECT_EQ(book.rightsHolder(), (QStringList{QStringLiteral("this holder"), QStringLiteral("other holder")}));
    // The same type with another value is a different identifier, so both uuid entries stay.
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(),
              (QStringList{QStringLiteral("uuid|this"), QStringLiteral("uuid|other")}));
}

// Subjects are kept as one text with semicolons between the items, so searching that text for a
// match would not do: "Science" occurs inside "Science Fiction" and still has to be added as an
// item of its own.
TEST(EBookMerge, SubjectsAreWholeItems)
{
    struct Row { const char* why; const char* mine; const char* theirs; const char* merged; };
    const Row rows[] = {
        {"a part of an item is another subject", "Science Fiction", "Science", "Science Fiction;Science"},
        {"a word of an item is another subject", "History of Europe", "europe", "History of Europe;europe"},
        {"an item already there, in other letters", "History;Europe", "EUROPE", "History;Europe"},
        {"items compare without their blanks", "History; Europe", "Europe ", "History;Europe"},
        {"several new items, each once", "A", "B;a;C;B", "A;B;C"},
        {"empty takes the other's items", "", "Art ; Design", "Art;Design"},
        {"an empty other adds nothing", "Art", "", "Art"},
    };
    // For "A" merged with "B;a;C;B", B is added, a equals A in other letters, C is added and the
    // second B is already there, which leaves "A;B;C".
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTEBook book;
        ZNTEBook other;
        book.setCategory(QString::fromUtf8(r.mine));
        other.setCategory(QString::fromUtf8(r.theirs));
        book.merge(other);
        EXPECT_EQ(book.category(), QString::fromUtf8(r.merged));
    }
}

// No merge takes place here: setting the category alone already brings it to one form. Items are
// trimmed, empty ones dropped and the rest joined by a bare semicolon, so " calibre ;; Guide ;"
// reads back as "calibre;Guide".
TEST(EBookMerge, AGenreListIsOneSpellingOfItsItems)
{
    struct Row { const char* why; const char* given; const char* stored; };
    const Row rows[] = {
        {"a blank after the separator", "calibre; Guide", "calibre;Guide"},
        {"none", "calibre;Guide", "calibre;Guide"},
        {"blanks around and empty items", " calibre ;; Guide ;", "calibre;Guide"},
        {"one item keeps its inner blanks", " Science Fiction ", "Science Fiction"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTEBook book;
        book.setCategory(QString::fromUtf8(r.given));
        EXPECT_EQ(book.category(), QString::fromUtf8(r.stored));
    }
}

TEST(EBookMerge, ListsAreUnitedWithoutDuplicates)
{
    ZNTEBook book;
    ZNTEBook other;
    // The record's own list holds a duplicate on purpose, to show that merge compares only the
    // incoming entries and does not tidy what was there.
    book.setAuthors({QStringLiteral("Ann Lee"), QStringLiteral("Ann Lee")});
    other.setAuthors({QStringLiteral("ann lee"), QStringLiteral("Bo Chen"), QStringLiteral("BO CHEN")});
    // Written through the key instead of setIdentifiers, which would rewrite the texts; here they
    // have to reach the merge differing in letter case.
    book.setValueForKey(QString(kKeyIdentifier), QStringList{QStringLiteral("ISBN|080442957X")});
    other.setValueForKey(QString(kKeyIdentifier),
                         QStringList{QStringLiteral("isbn|080442957x"), QStringLiteral("EAN|9780804429573")});
    // "ann lee" matches an author already present, "Bo Chen" is new, and "BO CHEN" then matches
    // the entry just added, so the list grows by one.
    book.merge(other);
    // Duplicates inside this record stay; the other's count once.
    EXPECT_EQ(book.authors(), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen")}));
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(),
              (QStringList{QStringLiteral("ISBN|080442957X"), QStringLiteral("EAN|9780804429573")}));
    // Every list key holds a list afterwards, empty ones too.
    EXPECT_TRUE(book.data().hasKey(QString(kKeyKeywords)));
    // Keywords were set on neither side, so the key was created by the merge and holds an empty
    // list.
    EXPECT_TRUE(book.keywords().isEmpty());
}

// What counts as a gap depends on the property: an index is absent at -1, since 0 is a usable
// position, while an unset rating or page count reads as 0.
TEST(EBookMerge, NumbersFillOnlyTheirGaps)
{
    struct Row { const char* why; qint64 mine; qint64 theirs; qint64 merged; };
    const Row indexes[] = {
        {"0 is a real index", 0, 4, 0},
        {"no index takes the other's", -1, 4, 4},
        {"an index stays", 2, 4, 2},
        {"no index on either side", -1, -1, -1},
    };
    for (const Row& r : indexes) {
        SCOPED_TRACE(r.why);
        ZNTEBook book;
        ZNTEBook other;
        // Negative rows skip the setter, so they test a key that was never written rather than a
        // stored -1.
        if (r.mine >= 0)
            book.setIndexInOwnerCollection(r.mine);
        if (r.theirs >= 0)
            other.setIndexInOwnerCollection(r.theirs);
        book.merge(other);
        EXPECT_EQ(book.indexInOwnerCollection(), r.merged);
    }

    ZNTEBook unrated;
    ZNTEBook rated;
    rated.setRating(3.5);
    rated.setNumberOfPages(120);
    unrated.merge(rated);
    EXPECT_EQ(unrated.rating(), 3.5);
    EXPECT_EQ(unrated.numberOfPages(), 120);
    // A rating of 2 is no gap, so the higher 3.5 of the other record does not replace it.
    ZNTEBook two;
    two.setRating(2);
    two.merge(rated);
    EXPECT_EQ(two.rating(), 2.0);
}

TEST(EBookMerge, DatesFillOnlyAMissingDate)
{
    ZNTEBook dated;
    dated.setPubblicationDate(PublicationDate::parse(QStringLiteral("1951-05")));

    ZNTEBook none;
    none.merge(dated);
    // The raw text is compared to show that the month precision survives and no day is made up.
    EXPECT_EQ(none.valueForKey(QString(kKeyDate)).toString(), QStringLiteral("1951-05"));

    ZNTEBook unreadable;
    // Stored through the key because the setter takes only parsed dates. A text that cannot be
    // read as a date counts as missing and is replaced.
    unreadable.setValueForKey(QString(kKeyDate), QStringLiteral("spring"));
    unreadable.merge(dated);
    EXPECT_EQ(unreadable.pubblicationDate()->text(), QStringLiteral("1951-05"));

    ZNTEBook own;
    own.setPubblicationDate(QDate(2001, 2, 3));
    own.merge(dated);
    EXPECT_EQ(own.pubblicationDate()->text(), QStringLiteral("2001-02-03"));

    ZNTEBook neither;
    neither.merge(ZNTEBook());
    // Unlike the list keys, which are present after every merge, the date key is not created when
    // neither side has a date.
    EXPECT_FALSE(neither.data().hasKey(QString(kKeyDate)));
    EXPECT_FALSE(neither.pubblicationDate());
}

TEST(EBookMerge, AuthorSortFormsJoinOursFirst)
{
    // Builds a dictionary that leads from an author's name to the form used for sorting.
    const auto forms = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
        Dictionary made = Dictionary::create();
        for (const auto& [name, form] : entries)
            made.setValue(QString::fromUtf8(name), QString::fromUtf8(form));
        return made;
    };
    ZNTEBook book;
    book.setAuthors({QStringLiteral("Ann Painter")});
    book.setAuthorSortForms(forms({{"Ann Painter", "Painter, Ann"}}));
    ZNTEBook other;
    other.setAuthors({QStringLiteral("ann painter"), QStringLiteral("Bo Field")});
    // The first name differs from ours only in letter case but carries another form, so the result
    // shows whose form wins; the second name is new and has to be added.
    other.setAuthorSortForms(forms({{"ann painter", "Theirs, Ann"}, {"Bo Field", "Field, Bo"}}));
    // Held across the merge: it must still count one entry although the record then knows the
    // forms of two names.
    const Dictionary ours = book.authorSortForms();

    book.merge(other);
    EXPECT_EQ(book.authorSortForm(QStringLiteral("Ann Painter")), QStringLiteral("Painter, Ann"));
    EXPECT_EQ(book.authorSortForm(QStringLiteral("Bo Field")), QStringLiteral("Field, Bo"));
    // Neither the other record nor a dictionary read from ours before is changed.
    EXPECT_EQ(other.authorSortForm(QStringLiteral("ann painter")), QStringLiteral("Theirs, Ann"));
    EXPECT_EQ(ours.count(), 1);

    // A record without forms takes the other's.
    ZNTEBook bare;
    bare.merge(other);
    EXPECT_EQ(bare.authorSortForm(QStringLiteral("Bo Field")), QStringLiteral("Field, Bo"));
}
