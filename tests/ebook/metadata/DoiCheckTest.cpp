#include "ebook/metadata/DoiCheck.h"

#include <gtest/gtest.h>

using ZNTMetadataLib::doiCheck;

TEST(DoiCheck, PicksTheDoiOutOfText)
{
    struct Row { const char* why; const char* in; const char* out; };
    const Row rows[] = {
        {"empty text", "", ""},
        {"no prefix at all", "Journal of Examples", ""},
        {"prefix without a slash", "10.1000", ""},
        {"after doi:", "doi:10.1000/182", "10.1000/182"},
        {"after DOI: with a space", "DOI: 10.1000/182", "10.1000/182"},
        {"in a resolver URL", "https://doi.org/10.1038/nphys1170", "10.1038/nphys1170"},
        {"in an old resolver URL", "http://dx.doi.org/10.1016/j.cell.2009.01.002?via=ihub", "10.1016/j.cell.2009.01.002?via=ihub"},
        {"inside a longer number", "x10.5/a", "10.5/a"},
        {"ends at white space", "10.1/a and 10.2/b", "10.1/a"},
        {"ends at a line break", "10.1000/182\nNext line", "10.1000/182"},
        {"a full stop after it", "See 10.1000/182.", "10.1000/182"},
        {"a comma after it", "10.1000/182, 10.1000/183", "10.1000/182"},
        {"a semicolon after it", "10.1000/182;", "10.1000/182"},
        {"in parentheses", "(doi:10.1000/182)", "10.1000/182"},
        {"in brackets, then a full stop", "[10.1000/182].", "10.1000/182"},
        {"in quotes", "\"10.1000/182\"", "10.1000/182"},
        {"in typographic quotes", "\xE2\x80\x9C" "10.1000/182" "\xE2\x80\x9D", "10.1000/182"},
        {"brackets that belong to it", "10.1002/(SICI)1097-4636(199705)35:2<125::AID-JBM1>3.0.CO;2-G", "10.1002/(SICI)1097-4636(199705)35:2<125::AID-JBM1>3.0.CO;2-G"},
        {"its own bracket, then one around it", "(10.1016/S0140-6736(20)30183-5)", "10.1016/S0140-6736(20)30183-5"},
        {"a later candidate when the first has no slash", "version 10.5 of 10.1000/182", "10.1000/182"},
        {"a slash before the prefix does not count", "a/b 10.5", ""},
        {"the shortest form", "10./", "10./"},
        {"nothing but punctuation after the prefix", "10.).", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(doiCheck(QString::fromUtf8(r.in)), QString::fromUtf8(r.out));
    }
}
