/*
 * Checks how a citation style chooses one of its variants by a book's type code and prepares that
 * variant's template for the reference. A style is read from a dictionary whose styles array holds
 * the variants, each with a comma-separated list of types and a template. The base class does the
 * choosing and numbering and leaves the formatting to an overridable method. A small subclass
 * echoes what that method receives, which makes both steps visible to the tests.
 */
#include "citation/ZNTCitation.h"
#include "citation/ZNTCitationStyle.h"
#include "ebook/record/ZNTEBook.h"

#include <gtest/gtest.h>

using ZNTCitationLib::ZNTCitation;
using ZNTCitationLib::ZNTCitationStyle;

namespace {

Dictionary variant(const QString& types, const QString& data)
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("types"), types);
    d.setValue(QStringLiteral("data"), data);
    return d;
}

// A style whose references are its templates as prepared, with the type
// code that came along.
class EchoCitation : public ZNTCitation {
protected:
    // The book is ignored, so a result such as [3] book|monogrph depends only on the chosen
    // variant, the number and the type code handed over.
    QString p_createReferenceWithBookAndStyle(const ZNTEBookLib::ZNTEBook&, const QString& templateText,
                                              const QString& typeCode) const override
    {
        return templateText + QLatin1Char('|') + typeCode;
    }
};

ZNTEBookLib::ZNTEBook bookOfType(const QString& type)
{
    ZNTEBookLib::ZNTEBook book;
    book.setTitle(QStringLiteral("A"));
    book.setType(type);
    return book;
}

} // namespace

TEST(CitationStyleVariant, TypeList)
{
    ZNTCitationStyle style(variant(QStringLiteral("jrnalart,mzineart"), QString()));
    EXPECT_TRUE(style.hasType(QStringLiteral("jrnalart")));
    EXPECT_TRUE(style.hasType(QStringLiteral("MzineArt")));
    EXPECT_FALSE(style.hasType(QStringLiteral("webpage")));

    ZNTCitationStyle blank(variant(QStringLiteral("jrnalart, mzineart"), QString()));
    // The blank after the comma is part of the code, so the second type is the one with a leading
    // space and the bare name does not match it.
    EXPECT_FALSE(blank.hasType(QStringLiteral("mzineart")));
    EXPECT_EQ(blank.types(), (QStringList{QStringLiteral("jrnalart"), QStringLiteral(" mzineart")}));

    // Empty pieces are codes too: the empty one.
    ZNTCitationStyle gaps(variant(QStringLiteral(",jrnalart,,thesis"), QString()));
    // The list splits into four pieces: an empty one, jrnalart, another empty one and thesis.
    EXPECT_TRUE(gaps.hasType(QStringLiteral("JRNALART")));
    EXPECT_TRUE(gaps.hasType(QStringLiteral("thesis")));
    EXPECT_TRUE(gaps.hasType(QString()));
    // Codes are compared whole. This text does occur in the list, but no single code can contain
    // the separator.
    EXPECT_FALSE(gaps.hasType(QStringLiteral("jrnalart,")));
    ZNTCitationStyle full(variant(QStringLiteral("jrnalart,mzineart"), QString()));
    EXPECT_FALSE(full.hasType(QString()));

    // No codes serve no book, not even one without a code.
    ZNTCitationStyle none(variant(QString(), QString()));
    // An empty text must give no codes at all. QString::split by itself would give one empty
    // piece, and a book without a type would then match.
    EXPECT_TRUE(none.types().isEmpty());
    EXPECT_FALSE(none.hasType(QString()));

    ZNTCitationStyle single;
    single.setTypes({QStringLiteral("thesis")});
    EXPECT_EQ(single.valueForKey(QStringLiteral("types")).toString(), QStringLiteral("thesis"));
    EXPECT_EQ(single.types(), QStringList{QStringLiteral("thesis")});
}

TEST(CitationStyleVariant, KeepsTheDictionaryItWasMadeFrom)
{
    Dictionary d = variant(QStringLiteral("webpage"), QStringLiteral("^title"));
    // The style works on the same dictionary and not on a copy, so the template set through the
    // style is also seen through d.
    ZNTCitationStyle style(d);
    style.setDataTemplate(QStringLiteral("^auths"));
    EXPECT_EQ(d.value(QStringLiteral("data")).toString(), QStringLiteral("^auths"));
    // A null dictionary reads as an empty template.
    EXPECT_EQ(ZNTCitationStyle(Dictionary()).dataTemplate(), QString());
}

TEST(CitationStyle, DescriptionRoundTrip)
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("name"), QStringLiteral("quernfield.apaCitationStyle"));
    d.setValue(QStringLiteral("maxNumOfAuthors"), qint64(20));
    d.setValue(QStringLiteral("lastAuthConnection"), QStringLiteral("&"));
    d.setValue(QStringLiteral("custom"), QStringLiteral("kept"));
    // The text in the middle is no dictionary and is dropped, so the variant with W moves from the
    // third place to the second.
    d.setValue(QStringLiteral("styles"),
               QVariantList{variant(QStringLiteral("jrnalart"), QStringLiteral("J")).toVariant(), QStringLiteral("not a variant"),
                            variant(QStringLiteral("webpage"), QStringLiteral("W")).toVariant()});
    ZNTCitation style(d);
    EXPECT_TRUE(style.isValid());
    EXPECT_EQ(style.maxNumberOfAuthors(), 20);
    EXPECT_EQ(style.connectionToLastAuthor(), QStringLiteral("&"));
    ASSERT_EQ(style.styles().size(), 2);
    EXPECT_EQ(style.styles().at(1)->dataTemplate(), QStringLiteral("W"));

    // Unknown keys such as custom pass through unchanged, and the variants are written back as an
    // array.
    const Dictionary back = style.serialize();
    EXPECT_EQ(back.value(QStringLiteral("custom")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(back.value(QStringLiteral("styles")).toList().size(), 2);
    // The variants are kept apart from the style's own dictionary, so serialize() is the way to
    // get a complete description.
    EXPECT_FALSE(style.data().hasKey(QStringLiteral("styles")));

    // A new description replaces the old one whole, even its own dictionary.
    style.deserialize(style.data());
    // The name survives although the style was given the very dictionary it was using, so that
    // must not be emptied before it is read. The variants are gone because data() does not carry
    // them.
    EXPECT_EQ(style.name(), QStringLiteral("quernfield.apaCitationStyle"));
    EXPECT_TRUE(style.styles().isEmpty());
}

TEST(CitationStyle, StylesThatAreNoArrayEndTheDescription)
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("name"), QStringLiteral("x"));
    d.setValue(QStringLiteral("styles"), QStringLiteral("text"));
    // The order of these keys matters: reading stops at the faulty styles, so the name set before
    // it is taken and the version set after it is not.
    d.setValue(QStringLiteral("version"), QStringLiteral("2"));
    ZNTCitation style(d);
    EXPECT_EQ(style.name(), QStringLiteral("x"));
    EXPECT_EQ(style.version(), QString());
    EXPECT_TRUE(style.styles().isEmpty());

    EXPECT_FALSE(ZNTCitation(Dictionary::create()).isValid()); // no name
    EXPECT_EQ(ZNTCitation(FolderItem(QStringLiteral("/nonexistent/style.plist"))).error(), 1000);
}

TEST(CitationStyle, ChoosesTheVariantAndNumbersTheTemplate)
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("name"), QStringLiteral("echo"));
    d.setValue(QStringLiteral("defaultStyleType"), QStringLiteral("monogrph"));
    // Both variants list jrnalart, so for that type their order decides; only the second one
    // serves monogrph.
    d.setValue(QStringLiteral("styles"),
               QVariantList{variant(QStringLiteral("jrnalart"), QStringLiteral("[^0] first ^0")).toVariant(),
                            variant(QStringLiteral("JRNALART,monogrph"), QStringLiteral("[^0] book")).toVariant()});
    EchoCitation style;
    style.deserialize(d);

    // The first variant wins, and only the first ^0 becomes the number. The type code is passed on
    // in the book's own spelling.
    EXPECT_EQ(style.citationReferenceFromBook(bookOfType(QStringLiteral("JrnalArt")), 12),
              QStringLiteral("[12] first ^0|JrnalArt"));
    // A number of 0 is raised to 1.
    EXPECT_EQ(style.citationReferenceFromBook(bookOfType(QStringLiteral("monogrph")), 0), QStringLiteral("[1] book|monogrph"));
    // A type no variant lists is formatted by the default variant as the default type.
    EXPECT_EQ(style.citationReferenceFromBook(bookOfType(QStringLiteral("manscrpt")), 3), QStringLiteral("[3] book|monogrph"));

    // Without a default type there is nothing to fall back on, so a type that is not listed gives
    // an empty reference.
    style.setDefaultStyleType(QString());
    EXPECT_EQ(style.citationReferenceFromBook(bookOfType(QStringLiteral("manscrpt")), 3), QString());
    EXPECT_EQ(style.defaultStyle(), nullptr);
}

TEST(CitationStyle, BaseClassAndListNumbering)
{
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("name"), QStringLiteral("plain"));
    d.setValue(QStringLiteral("styles"), QVariantList{variant(QStringLiteral("webpage"), QStringLiteral("[^0]")).toVariant()});
    // The variant does match here, but the base class formats nothing, so the result is empty.
    EXPECT_EQ(ZNTCitation(d).citationReferenceFromBook(bookOfType(QStringLiteral("webpage")), 1), QString());

    EchoCitation echo;
    echo.deserialize(d);
    // The thesis has no variant and this style names no default type, so that book yields no
    // reference.
    const QList<ZNTEBookLib::ZNTEBookRef> books = {
        std::make_shared<ZNTEBookLib::ZNTEBook>(bookOfType(QStringLiteral("webpage"))),
        std::make_shared<ZNTEBookLib::ZNTEBook>(bookOfType(QStringLiteral("thesis"))),
        std::make_shared<ZNTEBookLib::ZNTEBook>(bookOfType(QStringLiteral("webpage"))),
    };
    // Numbers follow the place in the list given, not in the result: the skipped second book still
    // uses up 2, and the third keeps 3.
    EXPECT_EQ(echo.citationReferenceFromBooks(books), (QStringList{QStringLiteral("[1]|webpage"), QStringLiteral("[3]|webpage")}));
}
