#pragma once
// The fixture library of the read tests: a few books, contributors,
// collections, annotations, reviews, pictures and locations written as rows
// on a second connection, with fixed ids so each test can name them.
//
//   books       1 Dune (ebook)   2 Emma (comic)   3 Ivanhoe (comic)   4 Walden (no type)
//   authors     Frank Herbert of 1, 2, 3 (index 1); Walden: Eugene O'Neil 1, Jane Austen 2;
//               Ann Lee (two rows, same sort) and Bo Chen (two rows, two sorts) of 2 and 3
//   publishers  Dune: Ace Books 1, Zed Press 2; contributor 5 "Nobody" has no link
//   collections 1 Sailor's Tales: Dune 2, Emma 1, Ivanhoe (no number), one review
//               2 Dune Saga: Dune 5        3 Empty        4 sailing
//   keywords    Dune: alpha, zeta; Emma: alpha (shared row); Ivanhoe: alpha (a row of
//               its own); "beta" linked by nothing

#include "LibraryTestSupport.h"

#include "database/records/DBResource.h"
#include "support/PictureBytes.h"


// A book that names a stored row (only its id is read).
inline AppBookRef storedBook(qint64 id)
{
    auto record = std::make_shared<DBResource>(QStringLiteral("Stored"));
    record->setId(id);
    return std::make_shared<AppBook>(record, true);
}

class ReadLibraryTest : public LibraryFolderTest {
protected:
    // Statements of the test's own, run on a second connection.
    void script(const QString& sql) const
    {
        const AppDatabaseRef other = reopen();
        ASSERT_TRUE(other->connection().sqlite()->executeScript(sql)) << other->connection().sqlite()->errorMessage().toStdString();
    }

    void addFixture() const
    {
        script(QStringLiteral(R"sql(
INSERT INTO resource (id, title, sort, type, pictureID) VALUES
  (1, 'Dune', 'Dune', 'ebook', 42), (2, 'Emma', 'Emma', 'comic', 0),
  (3, 'Ivanhoe', 'Ivanhoe', 'comic', 0), (4, 'Walden', 'Walden', NULL, 0);
INSERT INTO contributor (id, name, sort, descriptionID, locationID, pictureID) VALUES
  (1, 'Frank Herbert', 'Herbert, Frank', 20, 30, 40), (2, 'Ace Books', 'Ace Books', 0, 0, 0),
  (3, 'Eugene O''Neil', 'O''Neil, Eugene', 99, 0, 0), (4, 'Jane Austen', 'Austen, Jane', 0, 0, 0),
  (5, 'Nobody', 'Nobody', 0, 0, 0), (6, 'Ann Lee', 'Lee, Ann', 0, 0, 0), (7, 'Ann Lee', 'Lee, Ann', 0, 0, 0),
  (8, 'Bo Chen', 'Chen, Bo', 0, 0, 0), (9, 'Bo Chen', 'Bo Chen', 0, 0, 0), (10, 'Zed Press', 'Zed Press', 0, 0, 0);
INSERT INTO resource_contributor_link (resourceID, contributorID, role, contributorIndexInList) VALUES
  (1, 1, 'aut', 1), (2, 1, 'aut', 1), (3, 1, 'aut', 1), (1, 10, 'pbl', 2), (1, 2, 'pbl', 1),
  (4, 4, 'aut', 2), (4, 3, 'aut', 1), (2, 6, 'aut', 2), (3, 7, 'aut', 2), (2, 8, 'aut', 3), (3, 9, 'aut', 3);
INSERT INTO annotations (id, role, content) VALUES
  (20, 'descrpt', 'Wrote Dune'), (50, 'kwd', 'zeta'), (51, 'kwd', 'alpha'), (52, 'kwd', 'alpha'),
  (53, 'kwd', 'beta'), (54, 'note', 'shared note'), (55, 'uid', 'isbn^0441013597'),
  (56, 'descrpt', 'A desert planet'), (57, 'source', 'Scanned'), (58, 'citraw', 'jrnlName=Analog'),
  (59, 'note', 'collection note'), (60, 'descrpt', 'Second description'), (61, 'uid', 'issn^1234-5678');
INSERT INTO resource_annotations_link (resourceID, annotationsID) VALUES
  (1, 50), (1, 51), (2, 51), (3, 52), (1, 54), (2, 54), (1, 55), (1, 56), (1, 57), (1, 58), (2, 60);
INSERT INTO collection (id, title, sort, accrualPolicy, accrualPeriodicity, pictureID, locationID) VALUES
  (1, 'Sailor''s Tales', 'Sailor''s Tales', 'active', NULL, 41, 31),
  (2, 'Dune Saga', 'Dune Saga', NULL, 'yearly', 0, 0),
  (3, 'Empty', 'Empty', 'closed', NULL, 0, 0), (4, 'sailing', 'sailing', NULL, NULL, 0, 0);
INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection) VALUES
  (1, 1, 2), (2, 1, 1), (3, 1, NULL), (1, 2, 5);
INSERT INTO reviews (id, content, pubDate, source) VALUES (70, 'A fine collection', '2020-01-02', 'myreview');
INSERT INTO resource_collection_link (collectionID, reviewID) VALUES (1, 70);
INSERT INTO collection_annotations_link (collectionID, annotationsID) VALUES (1, 59), (1, 61);
INSERT INTO location (id, type, label, data) VALUES
  (30, 'urlType', 'web', CAST('https://example.org/herbert' AS BLOB)),
  (31, 'urlType', 'site', CAST('https://example.org/tales' AS BLOB));
)sql"));
        // Pictures: 40 a contributor's portrait, 41 a collection's cover, 42 a book's cover.
        exec(QStringLiteral("INSERT INTO pictures (id, picture) VALUES (40, ?), (41, ?), (42, ?)"),
             {pngOf(10, 20), pngOf(30, 40), pngOf(50, 60)});
    }
};
