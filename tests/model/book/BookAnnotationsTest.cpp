// Annotation records as the stored image of the metadata record, and reviews.
#include "BookTestSupport.h"

namespace {

// Each record becomes "role:content", so one comparison covers the texts, roles and order of a
// whole list. Ids and object identity do not show in it and need their own checks. Records must
// not be null.
QStringList summary(const AppBook::AnnotationList& records)
{
    QStringList list;
    for (const DBAnnotationsRef& record : records)
        list.append(record->role() + QLatin1Char(':') + record->content());
    return list;
}

DBAnnotationsRef annotation(const char* content, const char* role, qint64 id = 0)
{
    auto record = std::make_shared<DBAnnotations>(QString::fromUtf8(content), QString::fromLatin1(role));
    // With an id of 0 setId is not called, and the record keeps the id it was constructed with.
    if (id)
        record->setId(id);
    return record;
}

} // namespace

class BookAnnotations : public BookTest {
protected:
    // The values are set on the metadata record alone, so the first annotations() call has to make
    // the records: one each for synopsis, note and identifier and two for the keywords, five in
    // all.
    OpenBookRef describedBook()
    {
        OpenBookRef book = bookWith(QStringLiteral("A"));
        book->book()->setSynopsis(QStringLiteral("About A."));
        book->book()->setAnnotations({QStringLiteral("a note")});
        book->book()->setKeywords({QStringLiteral("sea"), QStringLiteral("whale")});
        book->book()->setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("9780306406157"))});
        return book;
    }
};

TEST_F(BookAnnotations, AnInvalidBookLeavesTheListAlone)
{
    OpenBook book;
    // The record is a keyword, so spreading it would show in the keywords. Their staying empty
    // proves that only the list was stored.
    const AppBook::AnnotationList list{annotation("x", "kwd")};
    book.setAnnotations(list);
    EXPECT_EQ(book.annotations(), list);
    EXPECT_TRUE(book.book()->keywords().isEmpty());
}

TEST_F(BookAnnotations, ReadingMakesOneRecordPerValueAndKeepsThemAfterwards)
{
    const OpenBookRef book = describedBook();
    const AppBook::AnnotationList first = book->annotations();
    // An identifier is stored as its two halves joined by a caret: the pair ISBN and 9780306406157
    // becomes "ISBN^9780306406157".
    EXPECT_EQ(summary(first), (QStringList{QStringLiteral("descrpt:About A."), QStringLiteral("note:a note"),
                                           QStringLiteral("kwd:sea"), QStringLiteral("kwd:whale"),
                                           QStringLiteral("uid:ISBN^9780306406157")}));
    // Read again: the same record objects; description, source and citation
    // data move behind the others once, and the order holds from then on.
    const AppBook::AnnotationList second = book->annotations();
    // The lists hold shared pointers, so equality here means the very same objects, which
    // comparing texts could not tell.
    EXPECT_EQ(second, (AppBook::AnnotationList{first.at(1), first.at(2), first.at(3), first.at(4), first.at(0)}));
    EXPECT_EQ(book->annotations(), second);

    book->book()->setSynopsis(QString());
    EXPECT_EQ(summary(book->annotations()).filter(QStringLiteral("descrpt")), QStringList());
}

TEST_F(BookAnnotations, ReadingReusesStoredRecords)
{
    const OpenBookRef book = describedBook();
    // The list assigned below has no source record, which leaves this value standing, so it need
    // not be set again afterwards.
    book->book()->setSource(QStringLiteral("Library"));
    const auto firstDescription = annotation("old", "descrpt", 1);
    const auto secondDescription = annotation("older", "descrpt", 2);
    const auto lowerKeyword = annotation("SEA", "kwd", 3);       // differs only in letter case
    const auto otherRole = annotation("kept", "mine", 4);
    const auto laterKeyword = annotation("sea", "kwd", 5);
    const auto staleNote = annotation("gone", "note", 6);
    book->setAnnotations({firstDescription, lowerKeyword, otherRole, secondDescription, laterKeyword, staleNote});
    // setAnnotations spread them over the metadata; put the metadata back as it was meant.
    book->book()->setSynopsis(QStringLiteral("About A."));
    book->book()->setKeywords({QStringLiteral("Sea"), QStringLiteral("whale")});
    book->book()->setAnnotations({QStringLiteral("a note")});
    book->book()->setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("9780306406157"))});

    const AppBook::AnnotationList records = book->annotations();
    // A record whose role has no place in the metadata stays, here "mine". The second description
    // and the note "gone" match no value any more and drop out, while source, note, "whale" and
    // identifier get new records at the end.
    EXPECT_EQ(summary(records), (QStringList{QStringLiteral("mine:kept"), QStringLiteral("kwd:sea"),
                                             QStringLiteral("descrpt:About A."), QStringLiteral("source:Library"),
                                             QStringLiteral("note:a note"), QStringLiteral("kwd:whale"),
                                             QStringLiteral("uid:ISBN^9780306406157")}));
    EXPECT_EQ(records.at(1), laterKeyword);                     // the later of two matches stays, its case kept
    EXPECT_EQ(records.at(2), firstDescription);                 // the first description is reused
    // Reuse changes the content from "old" to "About A." but keeps the id, so the record still
    // stands for its stored row.
    EXPECT_EQ(records.at(2)->id(), 1);
}

TEST_F(BookAnnotations, AssigningSpreadsTheRecordsOverTheMetadata)
{
    const OpenBookRef book = describedBook();
    book->book()->setCitationData(QStringLiteral("cit"));
    // Roles are matched without regard to letter case, so "KWD" counts as a keyword. Of a uid
    // record the part after the first caret is the value and "extra" is dropped; a text without a
    // caret gives no identifier.
    const AppBook::AnnotationList list{
        annotation("n1", "note"),
        annotation("k1", "KWD"),
        annotation("ISBN^9780306406157^extra", "uid"),
        annotation("no caret", "uid"),
        annotation("first", "descrpt"),
        annotation("second", "descrpt"),
        annotation("ignored", "other"),
    };
    book->setAnnotations(list);
    EXPECT_EQ(book->book()->annotations(), QStringList{QStringLiteral("n1")});
    EXPECT_EQ(book->book()->keywords(), QStringList{QStringLiteral("k1")});
    ASSERT_EQ(book->book()->identifiers().size(), 1);
    EXPECT_EQ(book->book()->identifiers().first().right.toString(), QStringLiteral("9780306406157"));
    EXPECT_EQ(book->book()->synopsis(), QStringLiteral("second"));   // the last wins
    EXPECT_EQ(book->book()->citationData(), QStringLiteral("cit"));  // no record: kept

    // Keywords and identifiers are emptied when the list has no record for them, unlike the
    // citation data above.
    book->setAnnotations({annotation("x", "descrpt")});
    EXPECT_TRUE(book->book()->keywords().isEmpty());
    EXPECT_TRUE(book->book()->identifiers().isEmpty());
}

TEST_F(BookAnnotations, ReviewsAreAddedOnce)
{
    const OpenBookRef book = bookWith(QStringLiteral("A"));
    const auto stored = std::make_shared<DBReviews>(QStringLiteral("Great book."));
    stored->setId(7);
    book->addReview(stored, stored);
    EXPECT_EQ(book->availableReviews().size(), 1);

    const auto sameText = std::make_shared<DBReviews>(QStringLiteral("GREAT BOOK."));
    const auto sameId = std::make_shared<DBReviews>(QStringLiteral("New text"));
    sameId->setId(7);
    const auto empty = std::make_shared<DBReviews>();
    // Each of the four is turned away for its own reason: the same text in another letter case,
    // the same id 7 despite a new text, no text, and no object.
    book->addReview(AppBook::ReviewList{sameText, sameId, empty, nullptr});
    ASSERT_EQ(book->availableReviews().size(), 1);
    EXPECT_EQ(book->availableReviews().first()->content(), QStringLiteral("Great book."));

    // Two reviews never stored (id 0) are told apart by their text.
    const auto unstoredA = std::make_shared<DBReviews>(QStringLiteral("One"));
    const auto unstoredB = std::make_shared<DBReviews>(QStringLiteral("Two"));
    book->addReview(unstoredA, unstoredB);
    EXPECT_EQ(book->availableReviews().size(), 3);

    const AppBook::ReviewList replaced{unstoredA, unstoredA};
    // Assigning does no duplicate check: the same review given twice stays twice.
    book->setAvailableReviews(replaced);
    EXPECT_EQ(book->availableReviews(), replaced);
}
