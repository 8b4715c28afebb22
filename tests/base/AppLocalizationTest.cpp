/*
 * Checks the lookups that turn import locations into Spotlight queries and service item types into
 * the application's own book types. Both tests call free functions that take a number or a string
 * and compare the returned text, so neither needs a resource folder, an environment variable or an
 * application object.
 */
#include <gtest/gtest.h>

#include "base/AppLocalization.h"

using namespace AppLocalization;

TEST(AppLocalization, SpotlightQueriesOfTheThreeSpotlightLocations)
{
    EXPECT_EQ(createSpotlightQuery(wellKnownImportLocations::SpotlightPDF), QStringLiteral("kMDItemFSName == '*.pdf'"));
    // The plain number 7 must select the comic query, so renumbering the locations breaks this
    // line even if the names still match.
    EXPECT_EQ(createSpotlightQuery(qint64(7)),
              QStringLiteral("(kMDItemFSName == '*.cbr' || kMDItemFSName == '*.cbz' || kMDItemFSName == '*.cb7')"));
    EXPECT_TRUE(createSpotlightQuery(wellKnownImportLocations::SpotlightEBooks).startsWith(QStringLiteral("(kMDItemFSName== '*.epub'")));
    // A location without a query gives an empty string, and a negative or large number is treated
    // the same way.
    for (qint64 other : {0, 1, 4, 10, 12, -1, 99})
        EXPECT_EQ(createSpotlightQuery(other), QString()) << other;
}

TEST(AppLocalization, ServiceItemTypesToBookTypes)
{
    struct Row { const char* why; QString got; const char* expected; };
    // Each conversion runs while this table is built, before the loop sets its trace. An unknown
    // DOI or Springer type passes through with its case kept ("Thesis" stays "Thesis"), whereas an
    // unlisted IEEE number such as 42 becomes "docm".
    const Row rows[] = {
        {"doi article", doiItemTypeToAppLabelType(QStringLiteral("journal-article")), "jrnalart"},
        {"doi letter case ignored", doiItemTypeToAppLabelType(QStringLiteral("Patent")), "patent"},
        {"doi magazine", doiItemTypeToAppLabelType(QStringLiteral("article-magazine")), "mzineart"},
        {"doi book review", doiItemTypeToAppLabelType(QStringLiteral("book-review")), "anthlgy"},
        {"doi weblog", doiItemTypeToAppLabelType(QStringLiteral("post-weblog")), "blgpst"},
        {"doi unknown comes back as written", doiItemTypeToAppLabelType(QStringLiteral("Dataset")), "Dataset"},
        {"springer original paper", springerItemTypeToAppLabelType(QStringLiteral("originalpaper")), "jrnalart"},
        {"springer chapter", springerItemTypeToAppLabelType(QStringLiteral("chapter")), "monogrphchp"},
        {"springer knows no patent", springerItemTypeToAppLabelType(QStringLiteral("patent")), "patent"},
        {"springer knows no thesis", springerItemTypeToAppLabelType(QStringLiteral("Thesis")), "Thesis"},
        {"ieee journals", ieeeItemTypeToAppLabelType(ZNTIEEEXPloreLib::ieeeContentsTypes::Journals), "jrnalart"},
        {"ieee courses", ieeeItemTypeToAppLabelType(qint64(4)), "anthlgy"},
        {"ieee standards", ieeeItemTypeToAppLabelType(qint64(5)), "techrprt"},
        {"ieee early access", ieeeItemTypeToAppLabelType(qint64(6)), "docm"},
        {"ieee none of them", ieeeItemTypeToAppLabelType(qint64(0)), "docm"},
        {"ieee out of range", ieeeItemTypeToAppLabelType(qint64(42)), "docm"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.got, QString::fromUtf8(r.expected));
    }
}
