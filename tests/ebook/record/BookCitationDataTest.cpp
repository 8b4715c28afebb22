#include "ebook/record/BookCitationData.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using namespace ZNTEBookLib;

namespace {

Dictionary fields(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Dictionary d = Dictionary::create();
    for (const auto& [key, value] : entries)
        d.setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    return d;
}

QString keysAndValues(const Dictionary& d)
{
    QStringList out;
    for (const auto& [key, value] : d)
        out.append(key.toString() + QLatin1Char('=') + value.toString());
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(BookCitationData, Reading)
{
    struct Row { const char* why; const char* text; const char* read; };
    const Row rows[] = {
        {"empty text", "", ""},
        {"not XML", "jrnlName=Nature", ""},
        {"another root", "<cite><volume>3</volume></cite>", ""},
        {"a comment before the root", "<!-- c --><citdata><volume>3</volume></citdata>", ""},
        {"a declaration before the root", "<?xml version=\"1.0\"?>\n<citdata><volume>3</volume></citdata>", "volume=3"},
        {"root in capitals, names kept as written", "<CITDATA><JrnlName>Nature</JrnlName></CITDATA>", "JrnlName=Nature"},
        {"every field",
         "<citdata><jrnlName>J</jrnlName><volume>1</volume><issue>2</issue><issuetype>Special</issuetype>"
         "<jrnlID>j1</jrnlID><issn>1234-5678</issn><pgrng>10-20</pgrng><confloc>Oslo</confloc><confdate>2001</confdate></citdata>",
         "jrnlName=J|volume=1|issue=2|issuetype=Special|jrnlID=j1|issn=1234-5678|pgrng=10-20|confloc=Oslo|confdate=2001"},
        {"ISSNs by caret", "<citdata><issn>1234-5678^8765-4321</issn></citdata>", "issn=1234-5678;8765-4321"},
        {"ISSNs by semicolon", "<citdata><issn>1234-5678;8765-4321</issn></citdata>", "issn=1234-5678;8765-4321"},
        {"empty element", "<citdata><volume/><issue>4</issue></citdata>", "issue=4"},
        {"the later element wins", "<citdata><volume>1</volume><volume>2</volume></citdata>", "volume=2"},
        {"other elements are passed over", "<citdata><doi>10.1/x</doi><pgrng>5</pgrng></citdata>", "pgrng=5"},
        {"escaped text", "<citdata><jrnlName>A &amp; B</jrnlName></citdata>", "jrnlName=A & B"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Dictionary read = bookCitationDataToDictionary(QString::fromUtf8(r.text));
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(keysAndValues(read), QString::fromUtf8(r.read));
    }
}

TEST(BookCitationData, WritingAndReadingBack)
{
    const QString written = bookCitationDictionaryToData(fields({{"jrnlName", "A & B"}, {"volume", ""}, {"doi", "10.1/x"}}));
    EXPECT_TRUE(written.contains(QLatin1String("<jrnlName>A &amp; B</jrnlName>"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("volume")));
    EXPECT_TRUE(written.contains(QLatin1String("<doi>10.1/x</doi>")));
    EXPECT_EQ(keysAndValues(bookCitationDataToDictionary(written)), QStringLiteral("jrnlName=A & B"));

    for (const Dictionary& empty : {Dictionary(), fields({{"volume", ""}})}) {
        const QString text = bookCitationDictionaryToData(empty);
        EXPECT_TRUE(text.contains(QLatin1String("<citdata/>"))) << text.toStdString();
        EXPECT_TRUE(bookCitationDataToDictionary(text).isEmpty());
    }

    // A key that is no XML name cannot be read back, and is left out.
    const QString odd = bookCitationDictionaryToData(fields({{"two words", "x"}, {"issue", "3"}}));
    EXPECT_EQ(keysAndValues(bookCitationDataToDictionary(odd)), QStringLiteral("issue=3"));
}

TEST(BookCitationData, StoredTextSurvivesARoundTrip)
{
    const QString stored = bookCitationDictionaryToData(
        fields({{"jrnlName", "Nature"}, {"issn", "0028-0836^1476-4687"}, {"pgrng", "1-9"}}));
    EXPECT_TRUE(stored.contains(QLatin1String("<issn>0028-0836^1476-4687</issn>"))) << stored.toStdString();

    const Dictionary read = bookCitationDataToDictionary(stored);
    EXPECT_EQ(read.value(QStringLiteral("issn")).toString(), QStringLiteral("0028-0836;1476-4687"));
    // Written back unchanged: the ISSNs keep their separator in the text.
    EXPECT_EQ(bookCitationDictionaryToData(read), stored);
    EXPECT_EQ(keysAndValues(bookCitationDataToDictionary(bookCitationDictionaryToData(read))), keysAndValues(read));
}
