#pragma once
// TextCollation: the one order in which texts are shown to the user: every
// list of books, the shelf, the side bar's organised lists and the import
// pane's lists sort through it, in memory or in SQL (the library's
// connections register it as the collation kSQLiteName).
//
// The rules are those of one QCollator: the interface language's (English
// where the system names none, as under the C locale, whose collator would
// order by code point), letter case ignored, digits compared as numbers
// ("Item 2" before "Item 10"), accents by the language's rules ("Ünïcode"
// beside "Unicode", not after "Zebra"). Texts the rules find equal compare
// as 0; sorts that need a stable order keep such texts in the order they had.
//
//   TextCollation::compare(u"Item 2", u"Item 10");          // < 0
//   TextCollation::order(titles);                           // the indexes of titles, sorted
//
// Any thread: a QCollator may not be shared between threads, so each thread
// compares with a collator of its own, made at its first comparison and made
// again after setLocale. Nothing here fails.

#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <span>
#include <vector>

class TextCollation {
public:
    // The collation's name in SQL: "ORDER BY title COLLATE fv_display".
    static constexpr const char* kSQLiteName = "fv_display";
    // An ORDER BY term for an expression of the statement's own text
    // ("b.sort"): "b.sort COLLATE fv_display ASC" (DESC when descending).
    static QString sqlOrder(const QString& expression, Qt::SortOrder direction = Qt::AscendingOrder);

    // < 0 when a comes before b, 0 when the rules find them equal, > 0 after.
    static int compare(QStringView a, QStringView b);
    static bool lessThan(QStringView a, QStringView b) { return compare(a, b) < 0; }

    // The language whose rules apply: set by the application (or a test);
    // until then the system's first interface language.
    static QLocale locale();
    static void setLocale(const QLocale& locale);

    // The index of each text in order, ascending or descending; texts that
    // compare equal keep their order in either direction. Fastest on texts
    // nearly in order already (rows read by their index of the same texts).
    static std::vector<qsizetype> order(std::span<const QStringView> texts,
                                        Qt::SortOrder direction = Qt::AscendingOrder);
    static std::vector<qsizetype> order(std::span<const QString> texts, Qt::SortOrder direction = Qt::AscendingOrder);
    static std::vector<qsizetype> order(const QStringList& texts, Qt::SortOrder direction = Qt::AscendingOrder)
    {
        return order(std::span<const QString>(texts.cbegin(), texts.cend()), direction);
    }
    // The rank of each text: 0 for the first in order, equal ranks for texts
    // that compare equal, one more for each next distinct text.
    static std::vector<quint32> ranks(std::span<const QStringView> texts);
    static std::vector<quint32> ranks(std::span<const QString> texts);
    // The same for texts in UTF-8, one after another in bytes, ends[i]
    // where text i ends: each decoded only while its key is made, so a
    // long list needs no second copy of itself.
    static std::vector<quint32> ranksOfUtf8(QByteArrayView bytes, std::span<const quint32> ends);

    // A text's stored sort key: bytes whose order (memcmp, the shorter
    // first on a common prefix; SQLite's order of BLOBs) is compare()'s
    // order, and for texts compare() finds equal the order of their UTF-8
    // bytes, as the lists order such texts. Made of the collator's own key
    // (no zero byte in it), a zero byte, then the text's UTF-8: texts that
    // differ have keys that differ. Empty when the language has no key
    // rules (sortKeyRules() empty): then no key orders anything.
    static QByteArray sortKey(QStringView text);
    // What the keys sortKey makes now depend on: the language and the
    // version of its rules ("de 153.112.0.0"); keys stored under other
    // rules no longer order. Empty when keys cannot be made.
    static QString sortKeyRules();

    // UTF-8 bytes as the UTF-16 the collator compares, written to out (room
    // for utf8.size() units); answers the number of units written.
    static qsizetype decodeUtf8(QByteArrayView utf8, char16_t* out);
    // The comparison for sqlite3_create_collation (encoding SQLITE_UTF8):
    // the same order as compare, over UTF-8 bytes.
    static int compareUtf8(void* unused, int aSize, const void* a, int bSize, const void* b);
};
