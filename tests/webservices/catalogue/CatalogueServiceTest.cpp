// The paging arithmetic and the service addresses the catalogue clients
// share.
#include "webservices/catalogue/CatalogueService.h"

#include "CatalogueTestSupport.h"

using namespace WebCatalogue;

TEST(CatalogueService, ReadsAQueryParameterByItsWholeName)
{
    struct Row { const char* why; const char* address; const char* name; const char* value; };
    const Row rows[] = {
        {"the parameter", "http://h/s?q=x&startIndex=40&key=$api_key", "startIndex", "40"},
        {"a title that holds the name is another parameter's value",
         "http://h/s?q=intitle%3AstartIndex%3D80&startIndex=0", "startIndex", "0"},
        {"an unencoded title that holds name=value", "http://h/s?q=startIndex=80&startIndex=40", "startIndex", "40"},
        {"per_page is not page", "http://h/search.json?title=x&per_page=7", "page", nullptr},
        {"a title holding Page is not page", "http://h/search.json?title=Page&page=3", "page", "3"},
        {"names are exact: Page is not page", "http://h/search.json?Page=3", "page", nullptr},
        {"the last of two", "http://h/s?page=2&page=5", "page", "5"},
        {"an empty value", "http://h/s?page=", "page", ""},
        {"a name without a value", "http://h/s?page&x=1", "page", ""},
        {"no query at all", "http://h/page=3", "page", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto value = queryParameter(QString::fromUtf8(r.address), QString::fromUtf8(r.name));
        if (!r.value) {
            EXPECT_FALSE(value.has_value());
            continue;
        }
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, QString::fromUtf8(r.value));
    }
}

TEST(CatalogueService, SetsOneParameterAndKeepsTheRestByteForByte)
{
    struct Row { const char* why; const char* address; const char* name; const char* value; const char* out; };
    const Row rows[] = {
        {"escapes, \"+\" and the key marker stay",
         "http://h/v?q=intitle%3A%22C%2B%2B+%26+Co%22+%2B+inauthor%3A%22A+B%22&startIndex=0&key=$api_key", "startIndex", "40",
         "http://h/v?q=intitle%3A%22C%2B%2B+%26+Co%22+%2B+inauthor%3A%22A+B%22&startIndex=40&key=$api_key"},
        {"only the parameter of that name, not a value holding it", "http://h/v?q=startIndex=9&startIndex=0", "startIndex",
         "80", "http://h/v?q=startIndex=9&startIndex=80"},
        {"appended when absent", "http://h/search.json?title=Dune", "page", "2", "http://h/search.json?title=Dune&page=2"},
        {"appended after a bare \"?\"", "http://h/search.json?", "page", "2", "http://h/search.json?page=2"},
        {"an address without a query gets one", "http://h/search.json", "page", "2", "http://h/search.json?page=2"},
        {"per_page stays as it is", "http://h/s?per_page=7&page=1", "page", "3", "http://h/s?per_page=7&page=3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(withQueryParameter(QString::fromUtf8(r.address), QString::fromUtf8(r.name), QString::fromUtf8(r.value)),
                  QString::fromUtf8(r.out));
    }
}

TEST(CatalogueService, CountsPages)
{
    struct Row { qint64 count; qint64 perPage; qint64 pages; };
    const Row rows[] = {{0, 40, 0}, {1, 40, 1}, {40, 40, 1}, {41, 40, 2}, {250, 100, 3}, {-5, 40, 0}, {10, 0, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(pagesFor(r.count, r.perPage), r.pages) << r.count << " of " << r.perPage;
}

TEST(CatalogueService, ServiceAddressesComeFromTheSettings)
{
    FreshHome home;
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>openlibrary</key><dict><key>base</key><string>library.example/</string>"
                    "<key>covers</key><string>http://127.0.0.1:9/pictures//</string></dict>"
                    "<key>googlebooks</key><dict><key>base</key><string></string></dict></dict>"));
    EXPECT_EQ(serviceAddress(QStringLiteral("openlibrary"), QStringLiteral("base")), QStringLiteral("https://library.example"))
        << "no scheme: https";
    EXPECT_EQ(serviceAddress(QStringLiteral("openlibrary"), QStringLiteral("covers")), QStringLiteral("http://127.0.0.1:9/pictures"));
    EXPECT_EQ(serviceAddress(QStringLiteral("googlebooks"), QStringLiteral("base")), QString()) << "emptied by the user";
    EXPECT_EQ(serviceAddress(QStringLiteral("nosuchservice"), QStringLiteral("base")), QString());
}

TEST(CatalogueService, ShipsHttpsAddresses)
{
    FreshHome home;
    for (const char* entry : {"googlebooks/base", "openlibrary/base", "openlibrary/covers"}) {
        const QStringList parts = QString::fromLatin1(entry).split(QLatin1Char('/'));
        EXPECT_TRUE(serviceAddress(parts.at(0), parts.at(1)).startsWith(QLatin1String("https://"))) << entry;
    }
}
