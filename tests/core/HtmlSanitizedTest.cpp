// The one sanitiser of markup from outside: hostile fragments come out
// inert, ordinary descriptions keep their shape.
#include "core/HtmlEscape.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Both texts are plain C strings, so a row ends at its first NUL and cannot carry one. Input that
// holds a NUL has to be built as a QString outside the table.
struct Row {
    const char* why;
    const char* in;
    const char* out;
};

// Walks a half-open range. The checks are EXPECTs, so one bad row does not hide the rows after it,
// and the trace lasts for one turn of the loop, which ties each failure to its own row.
void expectRows(const Row* begin, const Row* end)
{
    for (const Row* r = begin; r != end; ++r) {
        SCOPED_TRACE(r->why);
        // The result goes back to UTF-8 and is compared byte for byte, so the order of attributes,
        // the kind of quotes and the "/" of a void element all count.
        EXPECT_EQ(htmlSanitized(QString::fromUtf8(r->in)).toStdString(), std::string(r->out)) << "input: " << r->in;
    }
}

} // namespace

// Two kinds of removal are told apart here: elements that go together with their content, such as
// script, svg and form, and elements that lose just the tag while their text stays, such as font
// or an unknown name. The text after each fragment shows that reading resumes at the right place.
TEST(HtmlSanitized, NothingThatLoadsOrRunsIsLeft)
{
    // Nested elements of one name must be counted while content is skipped: in the svg row the
    // first </svg> closes the inner one, so "in" is still dropped and just "out" remains. In the
    // last row the tag that starts at "<scr" runs to the first ">", which leaves "ipt>alert(1)" as
    // text with its ">" escaped, and the stray </script> vanishes.
    const Row rows[] = {
        {"script with its code", "a<script>alert(1)</script>b", "ab"},
        {"script in capitals with a source", "<SCRIPT SRC=//x.example/a.js></SCRIPT>ok", "ok"},
        {"script text holding a false end", "<script>x='</scr'+'ipt>';</script>after", "after"},
        {"script text holding tags", "<script>document.write('<b>x</b>')</script>y", "y"},
        {"unclosed script takes the rest", "before<script>alert(1)<p>after</p>", "before"},
        {"style", "<style>body{background:url(x)}</style>t", "t"},
        {"iframe with a document", "<iframe srcdoc='<script>alert(1)</script>'>fallback</iframe>t", "t"},
        {"img with an error handler", "<img src=x onerror=alert(1)>t", "t"},
        {"img with slashes for spaces", "<img/src=x/onerror=alert(1)>t", "t"},
        {"svg with its content", "<svg onload=alert(1)><svg><script>alert(2)</script></svg><b>in</b></svg>out",
         "out"},
        {"math", "<math><mi xlink:href='javascript:alert(1)'>x</mi></math>t", "t"},
        {"object and embed", "<object data=x.swf><param name=a>o</object><embed src=x.swf>t", "t"},
        {"form with its controls", "<form action=//x.example><input name=a><button>Go</button></form>t", "t"},
        {"template, textarea, noscript", "<template><b>1</b></template><textarea><b>2</b></textarea>"
                                         "<noscript><p>3</p></noscript>t", "t"},
        {"audio and video", "<video src=x><source src=y></video><audio src=z>a</audio>t", "t"},
        {"link, meta and base", "<link rel=stylesheet href=x><meta http-equiv=refresh content='0;url=x'>"
                                "<base href=//x.example>t", "t"},
        {"a head with its title", "<html><head><title>T</title></head><body onload=alert(1)>t</body></html>", "t"},
        {"unknown element keeps only its text", "<xss onmouseover=alert(1)>x</xss>", "x"},
        {"font and center keep their text", "<font color=red>red</font><center>c</center>", "redc"},
        {"a tag split by another", "<scr<script>ipt>alert(1)</script>", "ipt&gt;alert(1)"},
    };
    expectRows(std::begin(rows), std::end(rows));
}

// A link whose address is refused loses its tags but keeps its text, so these rows expect a bare
// "x" and not an empty result. Other elements stay and lose their attributes.
TEST(HtmlSanitized, AttributesGoAndOnlySafeAddressesStay)
{
    // Entities in an address must be decoded before its scheme is judged:
    // "&#106;&#97;vascript&#58;" is "javascript:" by then. On the way out the address is escaped
    // again, so "&copy=2", which has no semicolon and is no entity, comes out as "&amp;copy=2". A
    // second <a> ends the open one even when its own address is refused, so "1" stays linked while
    // "2" and "3" become plain text.
    const Row rows[] = {
        {"event and style attributes", "<b onclick=alert(1) style='color:red' class=x>b</b>", "<b>b</b>"},
        {"every attribute of a paragraph", "<p id=a class=b title=c>t</p>", "<p>t</p>"},
        {"an http link keeps only its href",
         "<a href=\"https://example.org/?a=1&amp;b=2\" target=_blank onclick=x>y</a>",
         "<a href=\"https://example.org/?a=1&amp;b=2\">y</a>"},
        {"mailto", "<a href='mailto:ann@example.org'>mail</a>", "<a href=\"mailto:ann@example.org\">mail</a>"},
        {"a scheme in capitals", "<a href=HTTP://example.org>x</a>", "<a href=\"HTTP://example.org\">x</a>"},
        {"javascript", "<a href='javascript:alert(1)'>x</a>", "x"},
        {"javascript in capitals with spaces", "<a href=' JavaScript:alert(1)'>x</a>", "x"},
        {"javascript split by a tab entity", "<a href='jav&#x09;ascript:alert(1)'>x</a>", "x"},
        {"javascript as numeric entities", "<a href='&#106;&#97;vascript&#58;alert(1)'>x</a>", "x"},
        {"javascript with a named colon", "<a href='javascript&colon;alert(1)'>x</a>", "x"},
        {"a named letter in an address", "<a href='https://example.org/caf&eacute;'>x</a>",
         "<a href=\"https://example.org/caf\u00e9\">x</a>"},
        {"a name without its semicolon stays", "<a href='https://example.org/?a=1&copy=2'>x</a>",
         "<a href=\"https://example.org/?a=1&amp;copy=2\">x</a>"},
        {"a slash for a space", "<a/href='javascript:alert(1)'>x</a>", "x"},
        {"vbscript", "<a href=vbscript:msgbox(1)>x</a>", "x"},
        {"data", "<a href='data:text/html;base64,PHNjcmlwdD4='>x</a>", "x"},
        {"a relative address", "<a href='/admin'>x</a>", "x"},
        {"no href", "<a name=top>x</a>", "x"},
        {"only the first href counts", "<a href='javascript:alert(1)' href='http://example.org'>x</a>", "x"},
        {"a quote cannot break out", "<a href='http://x.example/\"onmouseover=\"alert(1)'>x</a>",
         "<a href=\"http://x.example/&quot;onmouseover=&quot;alert(1)\">x</a>"},
        {"an unsafe link inside a safe one", "<a href='http://a.example'>1<a href='javascript:x'>2</a>3</a>",
         "<a href=\"http://a.example\">1</a>23"},
        {"links do not nest", "<a href='http://a.example'>1<a href='http://b.example'>2</a>3</a>",
         "<a href=\"http://a.example\">1</a><a href=\"http://b.example\">2</a>3"},
    };
    expectRows(std::begin(rows), std::end(rows));
}

// Text is not decoded and written anew: a well-formed entity passes through as it was spelled, and
// an "&" that starts none is escaped. Quotes need no escaping outside an attribute.
TEST(HtmlSanitized, TextIsEscapedAndEntitiesAreKept)
{
    // What follows "<" decides its fate: "<3" starts no tag and is escaped, while "<b" at the very
    // end is a broken tag and is dropped. In "<!-->" the closing dashes are also the opening ones;
    // a search for "-->" that began after "<!--" would find none and swallow the "b".
    const Row rows[] = {
        {"plain text stays", "A tale of two\ncities.", "A tale of two\ncities."},
        {"angle brackets and ampersands", "a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
        {"a less-than that starts no tag", "<3 and </3", "&lt;3 and &lt;/3"},
        {"entities kept", "caf&eacute; &amp; &#233; &#xE9; &lt;b&gt;", "caf&eacute; &amp; &#233; &#xE9; &lt;b&gt;"},
        {"bogus entities escaped", "&#xZZ; &; & amp; &#;", "&amp;#xZZ; &amp;; &amp; amp; &amp;#;"},
        {"quotes are plain text", "\"quoted\" 'text'", "\"quoted\" 'text'"},
        {"comments go", "a<!-- <script>alert(1)</script> -->b", "ab"},
        {"an empty comment", "a<!-->b", "ab"},
        {"an unclosed comment takes the rest", "a<!-- b", "a"},
        {"a doctype and a processing instruction", "<!DOCTYPE html><?xml version='1.0'?>t", "t"},
        {"a tag broken off at the end", "text<b", "text"},
        {"an attribute broken off at the end", "text<a href='http://x", "text"},
    };
    expectRows(std::begin(rows), std::end(rows));
    // The NUL is dropped, not replaced or treated as the end of the text: "b" must still follow
    // "a". The input is joined from QStrings because a table row would stop at it.
    EXPECT_EQ(htmlSanitized(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QStringLiteral("ab"));
}

// The output must nest properly whatever the input does, since it may be placed inside other
// markup. End tags that match nothing open are dropped, and elements still open at the end are
// closed from the innermost outwards.
TEST(HtmlSanitized, TagsAreBalanced)
{
    // For "<b><i>x</b>y</i>" the </b> first closes the inner i, so the later </i> finds nothing
    // open and "y" is plain. An item closes the one before it in its own list only: in the nested
    // list row the inner <li> leaves the outer item open, and "c" then closes that outer item
    // after the inner list has ended.
    const Row rows[] = {
        {"a description keeps its shape",
         "<p>A <b>bold</b> and <i>quiet</i> tale.</p><ul><li>one</li><li>two</li></ul>",
         "<p>A <b>bold</b> and <i>quiet</i> tale.</p><ul><li>one</li><li>two</li></ul>"},
        {"names in capitals come out small", "<P>x<BR>y<Br />z</P>", "<p>x<br/>y<br/>z</p>"},
        {"unclosed tags are closed at the end", "<b>bold <i>both", "<b>bold <i>both</i></b>"},
        {"stray end tags go", "</div></p>text</b>", "text"},
        {"misnested tags", "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"a paragraph closes the one before", "<p>one<p>two", "<p>one</p><p>two</p>"},
        {"a block closes an open paragraph", "<p>one<div>two</div>", "<p>one</p><div>two</div>"},
        {"list items close the one before", "<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
        {"nested lists keep their items", "<ul><li>a<ul><li>b</ul><li>c</ul>",
         "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"},
        {"terms and definitions", "<dl><dt>t<dd>d<dt>u</dl>", "<dl><dt>t</dt><dd>d</dd><dt>u</dt></dl>"},
        {"void elements stand alone", "<hr>x</br><br></hr>", "<hr/>x<br/>"},
    };
    expectRows(std::begin(rows), std::end(rows));

    // Deep nesting: the text stays, no more than 100 elements open, all closed.
    const QString deep = QStringLiteral("<b>").repeated(10'000) + QStringLiteral("deep");
    // Of the 10,000 start tags just 100 are written, and the text behind them must survive.
    // Counting the end tags too shows that tags past the limit were not closed as though they had
    // been opened.
    const QString out = htmlSanitized(deep);
    EXPECT_TRUE(out.contains(QStringLiteral("deep")));
    EXPECT_EQ(out.count(QStringLiteral("<b>")), 100);
    EXPECT_EQ(out.count(QStringLiteral("</b>")), 100);
}

// These inputs have no fixed expected output. The test checks a property of whatever comes out, so
// a new hostile input can be added without working out its exact result.
TEST(HtmlSanitized, NoOutputHoldsAnythingButTheAllowedMarkup)
{
    // Whatever comes in, what comes out has no tag but the allowed ones, no
    // attribute but a safe href, and no raw "<" in text.
    const QStringList inputs = {
        QStringLiteral("<<script>script>alert(1)<</script>/script>"),
        QStringLiteral("<a href=\"http://x\" onclick=\"y\"<b>>z</a>"),
        QStringLiteral("<p <script>alert(1)</script>>t</p>"),
        QStringLiteral("<b\n\tonclick\n=\nalert(1)>t</b>"),
        QStringLiteral("<div =onclick=alert(1)>t</div>"),
        QStringLiteral("<!--><script>alert(1)</script>-->"),
        QStringLiteral("<svg><p><style><img src=x onerror=alert(1)></style></p></svg>"),
        QStringLiteral("<a href=\"http://x\"><a href=\"javascript:y\">z"),
    };
    // Matches lower-case names only, as the sanitiser writes them. A tag with a capital in its
    // name would not match, would stay in the rest and would fail the check for "<".
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)([^>]*)>"));
    static const QRegularExpression allowedAttribute(QStringLiteral("^( href=\"(https?|mailto):[^\"<>]*\")?/?$"),
                                                     QRegularExpression::CaseInsensitiveOption);
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        const QString out = htmlSanitized(input);
        QString rest = out;
        // The search runs over the unchanged output while tags are cut from the copy, so the cuts
        // do not disturb the iteration. One cut removes every tag spelled the same; later matches
        // of that spelling then find nothing to remove.
        for (auto it = tag.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            EXPECT_TRUE(allowedAttribute.match(m.captured(3)).hasMatch()) << out.toStdString();
            EXPECT_NE(m.captured(2), QStringLiteral("script")) << out.toStdString();
            rest.replace(m.captured(0), QString());
        }
        // Angle brackets that belong to text arrive as "&lt;" and "&gt;", so a raw one left here
        // is markup that the tag pattern did not recognise.
        EXPECT_FALSE(rest.contains(QLatin1Char('<'))) << out.toStdString();
        EXPECT_FALSE(rest.contains(QLatin1Char('>'))) << out.toStdString();
    }
}
