// How a record found on the web is taken over into a book's record: found
// values replace only when they hold something, identifiers merge without
// regard to letter case, and only a book type counts as a type.
#include "ui/shared/FoundRecordRule.h"

#include "model/book/AppModelEnvironment.h"

#include <gtest/gtest.h>

using ZNTEBookLib::ZNTEBook;

namespace {

QStringList pairTexts(const QList<Pair>& pairs)
{
    QStringList out;
    for (const Pair& pair : pairs)
        out.append(pair.left.toString() + QLatin1Char('|') + pair.right.toString());
    return out;
}

ZNTEBook heldBook()
{
    ZNTEBook book;
    book.setTitle(QStringLiteral("Dune"));
    book.setAuthors({QStringLiteral("Frank Herbert")});
    book.setPublisher(QStringLiteral("Chilton"));
    book.setSynopsis(QStringLiteral("Spice."));
    book.setOwnerCollection(QStringLiteral("Dune Chronicles"));
    book.setIndexInOwnerCollection(1);
    book.setType(QStringLiteral("novel"));
    book.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("9780441013593"))});
    return book;
}

} // namespace

TEST(FoundRecordRule, NothingFoundErasesNothing)
{
    ZNTEBook target = heldBook();
    ZNTEBook found;
    found.setSynopsis(QStringLiteral("x"));                  // one character does not count
    found.setIndexInOwnerCollection(7);                       // an index without a series does not either
    found.setType(QStringLiteral("Paperback"));               // a binding, no book type
    FoundRecordRule::applyTo(target, found);
    const ZNTEBook held = heldBook();
    EXPECT_EQ(target.title(), held.title());
    EXPECT_EQ(target.authors(), held.authors());
    EXPECT_EQ(target.publisher(), held.publisher());
    EXPECT_EQ(target.synopsis(), held.synopsis());
    EXPECT_EQ(target.ownerCollection(), held.ownerCollection());
    EXPECT_EQ(target.indexInOwnerCollection(), 1);
    EXPECT_EQ(target.type(), QStringLiteral("novel"));
    EXPECT_EQ(pairTexts(target.identifiers()), pairTexts(held.identifiers()));
}

TEST(FoundRecordRule, FoundValuesReplaceAndIdentifiersMerge)
{
    ZNTEBook target = heldBook();
    ZNTEBook found;
    found.setTitle(QStringLiteral("Dune Messiah"));
    found.setAuthors({QStringLiteral("F. Herbert")});
    found.setOwnerCollection(QStringLiteral("Dune"));
    found.setIndexInOwnerCollection(2);
    found.setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("9780441013593")),
                          Pair(QStringLiteral("oclc"), QStringLiteral("42")), Pair(QStringLiteral("OCLC"), QStringLiteral("42"))});
    const QString comicLabel = AppModelEnvironment::shared()->localizedLists().bookLabelForType(QStringLiteral("comic"));
    found.setType(comicLabel);
    FoundRecordRule::applyTo(target, found);
    EXPECT_EQ(target.title(), QStringLiteral("Dune Messiah"));
    EXPECT_EQ(target.authors(), QStringList{QStringLiteral("F. Herbert")});
    EXPECT_EQ(target.ownerCollection(), QStringLiteral("Dune"));
    EXPECT_EQ(target.indexInOwnerCollection(), 2);
    EXPECT_EQ(target.type(), QStringLiteral("comic")) << "a type's label becomes its code";
    // The record writes schemes as it likes; one ISBN and one OCLC number stay.
    QStringList identifiers = pairTexts(target.identifiers());
    for (QString& identifier : identifiers)
        identifier = identifier.toLower();
    EXPECT_EQ(identifiers, QStringList({"isbn|9780441013593", "oclc|42"}));

    struct Row {
        const char* why;
        QString type;
        std::optional<QString> code;
    };
    const Row rows[] = {
        {"a code", QStringLiteral("jrnalart"), QStringLiteral("jrnalart")},
        {"a label", comicLabel, QStringLiteral("comic")},
        {"neither", QStringLiteral("Hardcover"), std::nullopt},
        {"nothing", QString(), std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(FoundRecordRule::bookTypeCode(r.type), r.code);
    }
}
