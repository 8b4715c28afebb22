/*
 * Pins how the scheme and raw value of an identifier become one stored text of the form
 * "type|value", by running a table of cases through a single function. The scheme chooses the
 * type, the value is then cleaned or checked for that type, and an empty result means that the
 * value was rejected.
 */
#include "ebook/record/BookIdentifier.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using ZNTEBookLib::bookUIDToString;

TEST(BookIdentifier, TypesValuesAndRejections)
{
    struct Row { const char* why; const char* scheme; const char* value; const char* out; };
    // The accepted ISBN values have 10 or 13 characters left once label, urn prefix, blanks and
    // hyphens are gone: "ISBN-10: 0-8044-2957-x" gives 080442957X, without the 10 of the label,
    // while 9 or 14 digits give nothing. Precedence does not follow word order, as "amazon asin"
    // still gives ASIN. An unknown scheme keeps its spelling and its value untouched, blanks
    // included.
    const Row rows[] = {
        {"isbn with hyphens", "ISBN", "978-0-306-40615-7", "ISBN|9780306406157"},
        {"isbn with blanks", "isbn", "978 0 306 40615 7", "ISBN|9780306406157"},
        {"isbn as a urn", "ISBN", "urn:isbn:978-0-306-40615-7", "ISBN|9780306406157"},
        {"isbn with its label", "isbn", "ISBN-10: 0-8044-2957-x", "ISBN|080442957X"},
        {"isbn with a dash of print", "isbn", "0\u20118044\u20112957\u2011X", "ISBN|080442957X"},
        {"isbn too short", "isbn", "12-34", ""},
        {"isbn of nine", "isbn", "123456789", ""},
        {"isbn of fourteen", "isbn", "12345678901234", ""},
        {"isbn13 scheme", "ISBN13", "9780306406157", "ISBN|9780306406157"},
        {"urn scheme", "urn:isbn", "0306406152", "ISBN|0306406152"},
        {"isbn beats ean", "isbn ean", "0306406152", "ISBN|0306406152"},
        {"ean", "EAN-13", "978-0306406157", "EAN|9780306406157"},
        {"ean is a whole word", "ocean", "x-1", "ocean|x-1"},
        {"asin of ten", "MOBI-ASIN", "B000FC1PJI", "Amazon ID|B000FC1PJI"},
        {"asin of another length", "asin", "B000FC1", "ASIN|B000FC1"},
        {"asin beats amazon", "amazon asin", "B000FC1", "ASIN|B000FC1"},
        {"google", "google", "MQeHAAAAQBAJ", "Google ID|MQeHAAAAQBAJ"},
        {"google among other words", "Google Books volume", "x y", "Google ID|x y"},
        {"google is a whole word", "googleplex", "1", "googleplex|1"},
        {"itunes", "iTunes", "123", "iTunes ID|123"},
        {"amazon", "AMAZON_DE", "3453", "Amazon ID|3453"},
        {"goodreads", "goodreads", "29579", "GoodReads ID|29579"},
        {"librarything", "LibraryThing", "42", "LibraryThing ID|42"},
        {"marvel", "marvel", "7", "Marvel ID|7"},
        {"comicvine", "ComicVine", "4000-1", "ComicVine ID|4000-1"},
        {"doi", "DOI", "10.1000/182", "DOI|10.1000/182"},
        {"doi without slash", "doi", "10.1000", ""},
        {"doi not from 10", "doi", "11.1000/182", ""},
        {"doi as a resolver address", "doi", "https://doi.org/10.1000/182", "DOI|10.1000/182"},
        {"doi with its label", "DOI", "doi:10.1000/182", "DOI|10.1000/182"},
        {"other scheme", "uuid", "5d3c-8b1e", "uuid|5d3c-8b1e"},
        {"other scheme keeps blanks", "calibre", " 12 ", "calibre| 12 "},
        {"empty scheme", "", "plain", "|plain"},
        {"empty scheme, urn value", "", "urn:isbn:0-306-40615-2", "ISBN|0306406152"},
        {"empty scheme, other urn", "", "urn:uuid:abc-1", "uuid|abc-1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The texts are decoded as UTF-8 because one row separates its digits with U+2011 hyphens,
        // each of which Latin-1 decoding would turn into three unrelated characters.
        EXPECT_EQ(bookUIDToString(QString::fromUtf8(r.scheme), QString::fromUtf8(r.value)), QString::fromUtf8(r.out));
    }
}
