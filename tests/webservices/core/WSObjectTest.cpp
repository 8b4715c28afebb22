/*
 * Checks the base record that holds a web service's answer and hands out its values by key. A
 * record is built over a dictionary, a JSON item or a row of XML siblings; whichever it was, the
 * values end in one dictionary that the typed look-ups read. The tests first settle who owns that
 * dictionary, then follow nested look-ups and the XML walk with its overridable hooks, and last
 * the conversion to text, numbers, Booleans and dates. Two small subclasses open protected members
 * and override hooks, and the parse helpers report bad test input as a failure.
 */
#include "webservices/core/ZNTWSObject.h"

#include "core/Variant.h"

#include <gtest/gtest.h>

#include <QDate>
#include <limits>

using namespace ZNTWebServicesCoreLib;
using ZNTEBookLib::PublicationDate;
using ZNTMetadataLib::XmlNode;
using ZNTMetadataLib::XmlNodeRef;

namespace {

// Opens the protected look-ups and counts what the walk hands to the hooks.
class ProbeRecord : public ZNTWSObject {
public:
    using ZNTWSObject::ZNTWSObject;
    using ZNTWSObject::p_valueForDict;
    using ZNTWSObject::p_valuesForArrayOfDict;
    // Node names in the order the walk meets them.
    QStringList notText;

protected:
    void p_parseXmlNotTextNode(const XmlNodeRef& node) override { notText.append(node->name()); }
};

// A record that reads attributes, as the services' XML records do.
class AttributeRecord : public ZNTWSObject {
protected:
    // Needs an element with at least one child and one attribute, because both are read without a
    // check. For <isbn type='13'>978</isbn> it stores "978/13", which a test can tell from the
    // plain text the base stores.
    void p_parseXmlTextNodeWithAttributes(const XmlNodeRef& element) override
    {
        setValueForKey(element->name(), QString(element->firstChild()->text() + QLatin1Char('/') + element->attributes().first().value));
    }
};

JsonItem json(const QByteArray& text)
{
    // A text that does not parse marks the test as failed but does not stop it; the caller still
    // gets the empty item.
    const JsonItem item = JsonItem::parse(text);
    EXPECT_FALSE(item.isNone());
    return item;
}

// The first child element of the document's root, where a walk starts.
XmlNodeRef firstOf(const QString& xml)
{
    static QList<XmlNodeRef> keep; // the walk needs the tree alive
    qint64 error = 0;
    QString message;
    const XmlNodeRef document = XmlNode::parse(xml, &error, &message);
    EXPECT_TRUE(document) << message.toStdString();
    // EXPECT_TRUE only records the failure and carries on, so without this return the next lines
    // would dereference a null document.
    if (!document)
        return nullptr;
    keep.append(document);
    return document->documentElement()->firstChild();
}

} // namespace

TEST(WSObject, FromADictionaryShares)
{
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral("title"), QStringLiteral("Dune"));
    // The record takes the dictionary as a handle on the same store, so writes show in both
    // directions: "Emma" set outside is read through the record, and the year set through the
    // record appears outside. Keys are matched without regard to case.
    ZNTWSObject record(data);
    data.setValue(QStringLiteral("title"), QStringLiteral("Emma"));
    EXPECT_EQ(record.textForKey(QStringLiteral("TITLE")), QStringLiteral("Emma"));
    record.setValueForKey(QStringLiteral("year"), 1815);
    EXPECT_EQ(data.value(QStringLiteral("year")).toInt(), 1815);

    // The braces are needed: with round brackets this line would declare a function instead of a
    // record. A record over a null dictionary stays without a store, so reads give invalid values
    // and writes are dropped rather than creating one.
    ZNTWSObject none{Dictionary()};
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.valueForKey(QStringLiteral("title")).isValid());
    none.setValueForKey(QStringLiteral("title"), QStringLiteral("dropped"));
    EXPECT_FALSE(none.valueForKey(QStringLiteral("title")).isValid());
    EXPECT_TRUE(none.objectDescription().isEmpty());
    EXPECT_FALSE(none.valueForKeyDictionary(QStringLiteral("a"), QStringLiteral("b")).isValid());
}

TEST(WSObject, FromAJsonItemCopies)
{
    const JsonItem item = json(R"({"a":1,"b":{"c":"x"},"d":[1,{"e":2},[3]],"n":null})");
    const ZNTWSObject record(item);
    EXPECT_TRUE(variantEquals(record.valueForKey(QStringLiteral("a")), qint64(1)));
    EXPECT_EQ(record.valueForKeyDictionary(QStringLiteral("b"), QStringLiteral("c")).toString(), QStringLiteral("x"));
    const QVariantList d = record.valueForKey(QStringLiteral("d")).toList();
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(d.at(0).toInt(), 1);
    EXPECT_EQ(Dictionary::fromVariant(d.at(1)).value(QStringLiteral("e")).toInt(), 2);
    EXPECT_EQ(d.at(2).toList(), QVariantList{qint64(3)});
    // A JSON null keeps its key with an invalid value, so hasKey is what tells it apart from a
    // missing member.
    EXPECT_TRUE(record.data().hasKey(QStringLiteral("n")));
    EXPECT_FALSE(record.valueForKey(QStringLiteral("n")).isValid());

    // The item may change afterwards; the record keeps what it was given.
    Dictionary::fromVariant(item.value(QStringLiteral("b"))).setValue(QStringLiteral("c"), QStringLiteral("changed"));
    // The nested dictionary was changed through the item just before. A copy of the top level
    // alone would show "changed" here, so the copy has to be deep.
    EXPECT_EQ(record.valueForKeyDictionary(QStringLiteral("b"), QStringLiteral("c")).toString(), QStringLiteral("x"));

    // A parse handed over whole is the store; a shared one is still copied.
    const ZNTWSObject adopted(JsonItem::parse(R"({"b":{"c":"x"},"d":[1]})"));
    // Here the item is a temporary that nothing else refers to, and its content must read the same
    // as that of a copied one.
    EXPECT_EQ(adopted.valueForKeyDictionary(QStringLiteral("b"), QStringLiteral("c")).toString(), QStringLiteral("x"));
    JsonItem original = JsonItem::parse(R"({"b":{"c":"x"}})");
    const JsonItem other = original;
    // Although the item is moved in, "other" still refers to the same data. Taking it over would
    // let the write through "other" reach the record.
    const ZNTWSObject fromShared(std::move(original));
    Dictionary::fromVariant(other.value(QStringLiteral("b"))).setValue(QStringLiteral("c"), QStringLiteral("changed"));
    EXPECT_EQ(fromShared.valueForKeyDictionary(QStringLiteral("b"), QStringLiteral("c")).toString(), QStringLiteral("x"));
    JsonItem read = JsonItem::parse(R"({"b":{"c":"x"}})");
    // A handle on a nested dictionary counts as sharing too, even though the item itself has no
    // second owner.
    const Dictionary handle = Dictionary::fromVariant(read.value(QStringLiteral("b")));
    const ZNTWSObject fromRead(std::move(read));
    // The handle is const, so a temporary copy of it does the writing; both refer to the same
    // dictionary.
    Dictionary(handle).setValue(QStringLiteral("c"), QStringLiteral("changed"));
    EXPECT_EQ(fromRead.valueForKeyDictionary(QStringLiteral("b"), QStringLiteral("c")).toString(), QStringLiteral("x"))
        << "a handle read from the item keeps it from being handed over";

    const ZNTWSObject array(json("[1,2]"));
    EXPECT_EQ(array.data().keys(), QVariantList{QStringLiteral("dataarray")});
    EXPECT_EQ(array.valueForKey(QStringLiteral("dataarray")).toList(), (QVariantList{qint64(1), qint64(2)}));
    // An empty JSON item gives a valid record with an empty store, unlike a null dictionary, which
    // gives an invalid one.
    EXPECT_TRUE(ZNTWSObject(JsonItem()).isValid());
    EXPECT_TRUE(ZNTWSObject(JsonItem()).data().isEmpty());
}

TEST(WSObject, LooksOneLevelIntoNestedValues)
{
    // The author entries cover what a service may mix in one list: objects with the name, without
    // it or with a null name, and a plain text.
    ProbeRecord record(json(R"({"volumeInfo":{"title":"Dune"},"text":"t",
        "authors":[{"name":"A"},{"role":"x"},"plain",{"name":"B"},{"name":null}]})"));
    EXPECT_EQ(record.p_valueForDict(QStringLiteral("volumeInfo"), QStringLiteral("title")).toString(), QStringLiteral("Dune"));
    // A text where a dictionary is expected is treated like a missing key: the result is an
    // invalid value, not an error.
    EXPECT_FALSE(record.p_valueForDict(QStringLiteral("text"), QStringLiteral("title")).isValid());
    EXPECT_FALSE(record.p_valueForDict(QStringLiteral("absent"), QStringLiteral("title")).isValid());
    const QVariantList names = record.p_valuesForArrayOfDict(QStringLiteral("authors"), QStringLiteral("name"));
    // Entries that yield no name are skipped and leave no gap, so a position in the result is not
    // a position in the source list.
    EXPECT_EQ(names, (QVariantList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(record.p_valuesForArrayOfDict(QStringLiteral("absent"), QStringLiteral("name")).isEmpty());
    EXPECT_TRUE(record.p_valuesForArrayOfDict(QStringLiteral("text"), QStringLiteral("name")).isEmpty());
}

TEST(WSObject, WalksXmlSiblingsWithoutDescending)
{
    struct Row { const char* why; const char* xml; const char* key; const char* expected; };
    // Each element's text is stored under its name, so a repeated name overwrites: author is first
    // "B", then "C". An element's own text is kept untrimmed, line breaks included, and only the
    // text before its first child element counts, so <a>t<b>u</b></a> gives "t". Inside CDATA,
    // &amp; is no entity and stays as written.
    const Row rows[] = {
        {"siblings: the last of a name wins", "<r><title>A</title><author>B</author><author>C</author></r>", "author", "C"},
        {"siblings: the first is read too", "<r><title>A</title><author>B</author><author>C</author></r>", "title", "A"},
        {"an element with an attribute and text", "<r><isbn type='13'>9780441013593</isbn></r>", "isbn", "9780441013593"},
        {"markup in a CDATA section, unchanged", "<r><description><![CDATA[<p>Sand &amp; <b>spice</b></p>]]></description></r>",
         "description", "<p>Sand &amp; <b>spice</b></p>"},
        {"leading text before a child element", "<r><a>t<b>u</b></a></r>", "a", "t"},
        {"a qualified name keeps its prefix", "<r xmlns:dc='urn:dc'><dc:title>D</dc:title></r>", "dc:title", "D"},
        {"indentation is no text", "<r>\n  <title>\n    Indented\n  </title>\n</r>", "title", "\n    Indented\n  "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTWSObject record(firstOf(QString::fromUtf8(r.xml)));
        EXPECT_EQ(record.textForKey(QString::fromUtf8(r.key)), QString::fromUtf8(r.expected));
    }

    // The blank line break before <author> must not make <authors> a text element. <b> comes last
    // to show that the walk goes on after nodes it does not store.
    const XmlNodeRef start = firstOf(QStringLiteral("<r><title>T</title><authors>\n  <author>A</author>\n</authors>"
                                                    "<empty/><!--c--><b>x</b></r>"));
    // Created through createFromXml rather than a constructor: a virtual call made while the base
    // is being constructed would not reach the subclass's hooks.
    const auto probe = ZNTWSObject::createFromXml<ProbeRecord>(start);
    EXPECT_EQ(probe->notText, (QStringList{"authors", "empty", "#comment"})) << "what the base leaves to the records";
    EXPECT_FALSE(probe->data().hasKey(QStringLiteral("authors")));
    EXPECT_FALSE(probe->data().hasKey(QStringLiteral("author"))) << "the walk never descends";
    EXPECT_EQ(probe->textForKey(QStringLiteral("b")), QStringLiteral("x"));

    const auto attributes = ZNTWSObject::createFromXml<AttributeRecord>(firstOf(QStringLiteral("<r><isbn type='13'>978</isbn></r>")));
    EXPECT_EQ(attributes->textForKey(QStringLiteral("isbn")), QStringLiteral("978/13")) << "a record's own handler runs";
    // A null node is allowed and gives an empty record.
    EXPECT_TRUE(ZNTWSObject(XmlNodeRef()).data().isEmpty());
}

TEST(WSObject, XmlThatWouldExplodeIsRefusedBeforeTheWalk)
{
    // Entity a is a run of letters, and the loop defines b to j as ten references each to the one
    // before. The single &j; in the title would thus expand to 10 to the power of 9 copies of that
    // run.
    QString bomb = QStringLiteral("<?xml version='1.0'?><!DOCTYPE r [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>");
    for (int level = 1; level < 10; ++level)
        bomb += QStringLiteral("<!ENTITY %1 '%2'>").arg(QChar('a' + level)).arg(QString(QStringLiteral("&%1;")).arg(QChar('a' + level - 1)).repeated(10));
    bomb += QStringLiteral("]><r><title>&j;</title></r>");
    qint64 error = 0;
    // The parser itself must give up with a null document and an error code, since a record only
    // ever sees a finished tree.
    EXPECT_FALSE(XmlNode::parse(bomb, &error));
    EXPECT_NE(error, 0);

    const QString external = QStringLiteral("<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>"
                                            "<r><title>&e;</title></r>");
    const XmlNodeRef document = XmlNode::parse(external);
    // Both outcomes are accepted: the parser may reject the document, or return one whose title
    // lacks the file's content. The search text "root:" is how the account file's usual first
    // entry begins.
    if (document) {
        const ZNTWSObject record(document->documentElement()->firstChild());
        EXPECT_FALSE(record.textForKey(QStringLiteral("title")).contains(QStringLiteral("root:")));
    }
}

TEST(WSObject, DescribesItselfAsJson)
{
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral("a"), 1);
    data.setValue(QStringLiteral("b"), QVariantList{1, 2});
    Dictionary c = Dictionary::create();
    c.setValue(QStringLiteral("d"), QStringLiteral("e"));
    data.setValue(QStringLiteral("c"), c.toVariant());
    data.setValue(QStringLiteral("flag"), true);
    data.setValue(QString(), QStringLiteral("no name"));
    data.setValue(QStringLiteral("child"), objectVariant(std::make_shared<ZNTWSObject>(json(R"({"x":"y"})"))));
    // Members keep the order they were set in, and the one with an empty name is left out. Single
    // values are written as texts ("1", "true"), while numbers inside a list stay numbers. A
    // nested record contributes its own description as a text, which is why its quotes are
    // escaped.
    EXPECT_EQ(ZNTWSObject(data).objectDescription(),
              QStringLiteral(R"({"a":"1","b":[1,2],"c":{"d":"e"},"flag":"true","child":"{\"x\":\"y\"}"})"));
}

TEST(WSObject, ReadsValuesTheSameWayForEveryRecord)
{
    Dictionary list = Dictionary::create();
    struct Row { const char* why; QVariant value; const char* text; qint64 integer; double real; bool boolean; QStringList texts; };
    const qint64 max = std::numeric_limits<qint64>::max();
    // A text is read as a number from its start, after blanks, until it stops making sense: "  12
    // pages" is 12. The integer reading ends at the e of "1e3" and gives 1, the real one gives
    // 1000. Reals are cut towards zero (-2.5 becomes -2), and values too large stop at the
    // greatest qint64. True are the text "true" in whatever case, a Boolean true and the number or
    // text 1; 42 and "yes" are not. A list drops empty, invalid and nested dictionary entries.
    const Row rows[] = {
        {"none", QVariant(), "", 0, 0, false, {}},
        {"a text", QStringLiteral("Dune"), "Dune", 0, 0, false, {"Dune"}},
        {"a number in a text", QStringLiteral("  12 pages"), "  12 pages", 12, 12, false, {"  12 pages"}},
        {"a negative text", QStringLiteral("-3.75 EUR"), "-3.75 EUR", -3, -3.75, false, {"-3.75 EUR"}},
        {"an exponent in a text", QStringLiteral("1e3"), "1e3", 1, 1000, false, {"1e3"}},
        {"a huge text", QStringLiteral("99999999999999999999"), "99999999999999999999", max, 1e20, false,
         {"99999999999999999999"}},
        {"the text true", QStringLiteral("TRUE"), "TRUE", 0, 0, true, {"TRUE"}},
        {"the text 1", QStringLiteral("1"), "1", 1, 1, true, {"1"}},
        {"the text yes", QStringLiteral("yes"), "yes", 0, 0, false, {"yes"}},
        {"an integer", qint64(42), "42", 42, 42, false, {"42"}},
        {"the integer 1", qint64(1), "1", 1, 1, true, {"1"}},
        {"a real", 2.5, "2.5", 2, 2.5, false, {"2.5"}},
        {"a negative real", -2.5, "-2.5", -2, -2.5, false, {"-2.5"}},
        {"a huge real", 1e30, "1e+30", max, 1e30, false, {"1e+30"}},
        {"a Boolean", true, "true", 1, 1, true, {"true"}},
        {"a list", QVariantList{QStringLiteral("a"), QVariant(), qint64(2), Dictionary::create().toVariant(), QString()},
         "", 0, 0, false, {"a", "2"}},
        {"a dictionary", list.toVariant(), "", 0, 0, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTWSObject::textOf(r.value), QString::fromUtf8(r.text));
        EXPECT_EQ(ZNTWSObject::integerOf(r.value), r.integer);
        EXPECT_DOUBLE_EQ(ZNTWSObject::doubleOf(r.value), r.real);
        EXPECT_EQ(ZNTWSObject::booleanOf(r.value), r.boolean);
        EXPECT_EQ(ZNTWSObject::textsOf(r.value), r.texts);
    }
    // The look-ups by key must apply the same conversions as the static readers, here from texts
    // as services often send them.
    const ZNTWSObject record(json(R"({"Pages":"320","rating":"4.5","ok":"true","tags":["a","b"]})"));
    EXPECT_EQ(record.integerForKey(QStringLiteral("pages")), 320);
    EXPECT_DOUBLE_EQ(record.doubleForKey(QStringLiteral("RATING")), 4.5);
    EXPECT_TRUE(record.booleanForKey(QStringLiteral("ok")));
    EXPECT_EQ(record.textsForKey(QStringLiteral("tags")), (QStringList{"a", "b"}));
    EXPECT_EQ(record.textForKey(QStringLiteral("missing")), QString());
}

TEST(WSObject, DatesKeepThePrecisionGiven)
{
    struct Row { const char* why; const char* text; const char* expected; };
    // A null expectation means no date. A date that does not exist is refused as a whole, not
    // shortened: "2014-02-30" does not become 2014-02. The day is taken as written, without
    // converting the offset: 23:30 at -05:00 is already the 13th in UTC but stays the 12th.
    // Leading numbers joined by dashes are read even when words follow.
    const Row rows[] = {
        {"empty", "", nullptr},
        {"a year", "1999", "1999"},
        {"a year and month", "2005-07", "2005-07"},
        {"a day", "2014-05-12", "2014-05-12"},
        {"a day and a time", "2014-05-12T10:30:00Z", "2014-05-12"},
        {"a day and a time with an offset", "2014-05-12T23:30:00-05:00", "2014-05-12"},
        {"RFC 2822", "Mon, 12 May 2014 10:30:00 +0200", "2014-05-12"},
        {"a year and words", "1999 AD", "1999"},
        {"numbers joined by -, then words", "2005-7 (reprint)", "2005-07"},
        {"a day without leading zeros", "2014-5-2", "2014-05-02"},
        {"slashes: the general parser reads the day", "1999/05/12", "1999-05-12"},
        {"slashes and words: only the year reads", "1999/05/12 or so", "1999"},
        {"30 February", "2014-02-30", nullptr},
        {"30 February, unpadded", "2014-2-30", nullptr},
        {"month 13", "2014-13", nullptr},
        {"no number", "abc", nullptr},
        {"zero", "0", nullptr},
        {"a month name first", "May 2014", nullptr},
        {"the undefined-date marker", "0101-01-01T00:00:00Z", nullptr},
        {"a year past 9999", "123456", nullptr},
        {"blanks around", "  2005-07  ", "2005-07"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<PublicationDate> date = ZNTWSObject::dateStringToDate(QString::fromUtf8(r.text));
        if (!r.expected) {
            // The streamed message is evaluated only when the expectation fails, so the empty
            // optional is not dereferenced in the good case.
            EXPECT_FALSE(date.has_value()) << date->text().toStdString();
            continue;
        }
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->text(), QString::fromUtf8(r.expected));
    }
    // The text alone could hide an invented first day; the precision shows that only the month is
    // claimed.
    EXPECT_EQ(ZNTWSObject::dateStringToDate(QStringLiteral("2005-07"))->precision(), PublicationDate::Precision::Month);
}
