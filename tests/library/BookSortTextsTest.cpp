// The titles a long list sorts by, read as plain arrays: every book once,
// by id, its stored title as the rows give it (none for NULL), also where
// ids lie far apart, and when the titles are read in ranges at once.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "database/generic/ZNTDBRangeReader.h"
#include "database/records/DBResource.h"
#include "library/BookSortTexts.h"

#include <algorithm>

TEST_F(LibraryFolderTest, SortTextsHoldEveryStoredTitleByItsId)
{
    const QStringList titles = {QStringLiteral("Dune"), QStringLiteral("Ünïcode 10"), QStringLiteral("far away"),
                                QStringLiteral("no title")};
    QList<qint64> ids;
    for (const QString& title : titles) {
        const AppBookRef book = BookBuilder(title).build();
        ASSERT_TRUE(db->updateBooks(book));
        ids.append(book->resource()->id());
    }
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET title = NULL WHERE id = ?"), {ids.at(3)}));
    struct Row { const char* why; qint64 farId; };
    const Row rows[] = {
        {"ids close together", 0},
        {"one id far past the others", 50000000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        if (r.farId) {
            ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET id = ? WHERE id = ?"),
                                                  {r.farId, ids.at(2)}));
            ids[2] = r.farId;
        }
        // On one connection, and in row-id ranges on connections of their own.
        for (const qint64 perRange : {qint64(0), qint64(1)}) {
            SCOPED_TRACE(perRange ? "in ranges" : "one connection");
            const qint64 before = ZNTDatabaseLib::ZNTDBRangeReader::rowsPerRange();
            ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(perRange);
            const BookSortTexts texts = BookSortTexts::readTitles(*db);
            ZNTDatabaseLib::ZNTDBRangeReader::setRowsPerRange(before);
            ASSERT_EQ(texts.count(), titles.size());
            for (int i = 0; i < titles.size(); ++i) {
                const qsizetype at = texts.find(ids.at(i));
                ASSERT_GE(at, 0) << i;
                EXPECT_EQ(texts.id(at), ids.at(i));
                EXPECT_EQ(texts.text(at).toString(), i == 3 ? QString() : titles.at(i));
            }
            EXPECT_EQ(texts.find(0), -1);
            EXPECT_EQ(texts.find(*std::max_element(ids.cbegin(), ids.cend()) + 1), -1);
            EXPECT_EQ(texts.find(-5), -1);
        }
    }
}
