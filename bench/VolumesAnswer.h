/*
 * Builds the JSON text of a volume list by string concatenation, with no network and no JSON
 * writer. One loop appends an object per volume, and its index is the only thing that varies
 * between them, so the same arguments give the same bytes on every run. The detail level only adds
 * fields and wraps the description, leaving the other values as they are.
 */
#pragma once
// A book-volumes answer in the shape the Google Books service sends, for
// the benchmarks that read service answers into records. Basic: what the
// record benchmark reads; Catalogue adds what the catalogue client reads
// besides (an "OTHER" identifier, the main category, a retail price, the
// EPUB/PDF access, markup in the description).
#include <QByteArray>

enum class VolumeDetail { basic, catalogue };

// With volumes at 0 the loop adds nothing and the answer is still well-formed, with an empty items
// array. totalItems stays 1873 whatever volumes is, so the items array gives the real count.
inline QByteArray volumesAnswer(int volumes, VolumeDetail detail)
{
    const bool more = detail == VolumeDetail::catalogue;
    QByteArray out = R"({"kind":"books#volumes","totalItems":1873,"items":[)";
    for (int i = 0; i < volumes; ++i) {
        if (i > 0)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        const QByteArray description = QByteArray("A long description of the book that goes on for a while, ").repeated(10);
        out += R"({"kind":"books#volume","id":"vol)" + n + R"(AAAAJ","etag":"e)" + n + R"(x9",)"
               R"("selfLink":"https://books.example/books/v1/volumes/vol)" + n + R"(AAAAJ",)"
               R"("volumeInfo":{"title":"The Book of Things, volume )" + n + R"(","subtitle":"A Novel",)"
               R"("authors":["First Author )" + n + R"(","Second \u00c9crivain"],"publisher":"Quernfield Press",)"
               R"("publishedDate":"20)" + QByteArray::number(10 + i % 14) + R"(-0)" + QByteArray::number(1 + i % 9) + R"(",)"
               R"("description":")" + (more ? "<p>" + description + "</p>" : description)
               + R"(","industryIdentifiers":[{"type":"ISBN_13","identifier":"97803064061)" + n.rightJustified(2, '0')
               + R"("},{"type":"ISBN_10","identifier":"03064061)" + n.rightJustified(2, '0') + R"("})"
               + (more ? R"(,{"type":"OTHER","identifier":"OCLC:)" + QByteArray::number(100000 + i) + R"("})" : QByteArray())
               + R"(],"readingModes":{"text":true,"image":false},"pageCount":)" + QByteArray::number(100 + i * 7)
               + R"(,"printType":"BOOK","categories":["Fiction","Sea stories"],)" + (more ? R"("mainCategory":"Fiction",)" : "")
               + R"("averageRating":)" + QByteArray::number(3 + (i % 5) * 0.5) + R"(,"ratingsCount":)" + QByteArray::number(i * 13)
               + R"(,"maturityRating":"NOT_MATURE","allowAnonLogging":false,"contentVersion":"1.2.3.0.preview.2",)"
               R"("imageLinks":{"smallThumbnail":"http://books.example/c?id=vol)" + n + R"(&zoom=5","thumbnail":"http://books.example/c?id=vol)" + n + R"(&zoom=1"},)"
               R"("language":"en","previewLink":"http://books.example/p?id=vol)" + n + R"(","infoLink":"http://books.example/i?id=vol)" + n + R"("},)"
               R"("saleInfo":{"country":"IT","saleability":"FOR_SALE","isEbook":true,"listPrice":{"amount":)"
               + QByteArray::number(9.99 + i) + R"(,"currencyCode":"EUR"})"
               + (more ? R"(,"retailPrice":{"amount":)" + QByteArray::number(7.99 + i) + R"(,"currencyCode":"EUR"})" : QByteArray())
               + R"(},"accessInfo":{"country":"IT","viewability":"PARTIAL","embeddable":true,"publicDomain":false)"
               + (more ? R"(,"epub":{"isAvailable":true},"pdf":{"isAvailable":false})" : "")
               + R"(},"searchInfo":{"textSnippet":"A snippet of the text &amp; more"}})";
    }
    // Closes the items array and the root object opened before the loop.
    out += "]}";
    return out;
}
