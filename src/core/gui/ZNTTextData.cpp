/*
 * Holds a text as one string, plain or RTF source, and converts it to documents, HTML, plain text,
 * RTF and a base64 dictionary entry. The string, its RTF flag and its digest are set together, by
 * setText() or by the constructor from a document, and must stay in step: the flag picks the path
 * of a conversion and the digest decides equality. Styled output goes through p_runs(), whose
 * style runs feed StyledTextDocument, RtfWriter or the HTML builder.
 */
#include "core/gui/ZNTTextData.h"

#include "core/FileUtilities.h"
#include "core/HtmlEntities.h"
#include "core/HtmlEscape.h"
#include "core/RtfReader.h"
#include "core/RtfWriter.h"
#include "core/gui/StyledTextDocument.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// Affects only how serialize() wraps its output: deserialize() drops white space, so data wrapped
// at another length still reads.
constexpr qsizetype kBase64LineLength = 76;

QByteArray digestOf(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
}

// A font family for CSS: bare when it is plain words, else a quoted string.
QString cssFontFamily(const QString& family)
{
    const auto isWordChar = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(' ') || c == QLatin1Char('-')
            || c == QLatin1Char('_');
    };
    // A family such as My Font stays bare; one that starts with a digit, or holds a comma or a
    // non-ASCII letter, is quoted.
    if (!family.isEmpty() && family.at(0).isLetter() && family.at(0).unicode() < 0x80
        && std::all_of(family.begin(), family.end(), isWordChar))
        return family;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : family) {
        // An unescaped quote or backslash would end or alter the CSS string; control characters,
        // such as a line break, are dropped below.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c.unicode() >= 0x20)
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The C locale keeps the decimal point a '.' whatever the user's locale, as CSS requires: 12 gives
// "12" and 10.5 gives "10.5".
QString cssNumber(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString paragraphOpening(ParagraphAlignment alignment)
{
    switch (alignment) {
    case ParagraphAlignment::Centre: return QStringLiteral("<p style=\"text-align: center\">");
    case ParagraphAlignment::Right: return QStringLiteral("<p style=\"text-align: right\">");
    case ParagraphAlignment::Justified: return QStringLiteral("<p style=\"text-align: justify\">");
    case ParagraphAlignment::Natural: break;
    }
    return QStringLiteral("<p>");
}

} // namespace

ZNTTextData::ZNTTextData(const FolderItem& file)
{
    // RTF names its own code pages: its bytes are never decoded as UTF-8.
    QFile in(file.isNull() ? QString() : file.path());
    if (file.isFile() && in.open(QIODevice::ReadOnly)) {
        // peek() leaves the read position at the start, so readAll() still returns the whole file,
        // header included.
        const QByteArray head = in.peek(5);
        if (RtfReader::isRtf(head)) {
            setText(RtfReader::textFromBytes(in.readAll()));
            return;
        }
    }
    setText(ZNTCoreLib::zntLoadText(file));
}

ZNTTextData::ZNTTextData(const QString& text)
{
    setText(text);
}

// Sets the three fields without setText(), as the writer's output is already known to be RTF. A
// null or empty document gives an empty text that is not RTF.
ZNTTextData::ZNTTextData(const QTextDocument* document)
{
    if (document && !document->isEmpty())
        mRawData = RtfWriter::write(StyledTextDocument::runs(*document));
    mTextHash = digestOf(mRawData);
    mIsRTF = !mRawData.isEmpty();
}

// The kind is found from the content, so callers pass plain text and RTF alike. A text with the
// digest already held changes nothing.
void ZNTTextData::setText(const QString& text)
{
    const QByteArray digest = digestOf(text);
    if (digest == mTextHash)
        return;
    mIsRTF = RtfReader::isRtf(text);
    mRawData = text;
    mTextHash = digest;
}

bool ZNTTextData::isValid() const
{
    return !mRawData.isEmpty();
}

// The result may be none for RTF that the reader does not accept, so each caller tests it or
// substitutes empty runs.
std::optional<StyledText> ZNTTextData::p_runs() const
{
    if (mIsRTF)
        return RtfReader::read(mRawData);
    return styledTextFromPlainText(mRawData);
}

// Returns null when the RTF gives no runs; an empty plain text still gives an empty document.
std::unique_ptr<QTextDocument> ZNTTextData::toTextDocument() const
{
    if (!mIsRTF) {
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(mRawData);
        return document;
    }
    const std::optional<StyledText> runs = p_runs();
    if (!runs)
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    StyledTextDocument::insert(cursor, *runs);
    return document;
}

void ZNTTextData::addToTextDocument(QTextDocument* document, bool styled, bool append) const
{
    if (!isValid() || !document)
        return;
    // This branch replaces the whole content whatever append says; append counts only for the
    // insertion of the stored string further down.
    if (mIsRTF && styled) {
        // The runs are read before the document is touched, so RTF that gives none leaves its
        // content as it was.
        const std::optional<StyledText> runs = p_runs();
        if (!runs)
            return;
        QTextCursor cursor(document);
        // Groups the removal and the insertion into one undo step, whereas setPlainText() below
        // resets the undo history.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat()); // the old first paragraph's alignment goes too
        StyledTextDocument::insert(cursor, *runs);
        cursor.endEditBlock();
        return;
    }
    if (!append) {
        document->setPlainText(mRawData);
        return;
    }
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(mRawData);
}

QString ZNTTextData::toHTML() const
{
    if (!isValid())
        return QString();
    const std::optional<StyledText> runs = p_runs();
    return runs ? p_runsToHTML(*runs) : QString();
}

QString ZNTTextData::toPlainText() const
{
    return mIsRTF ? RtfReader::toPlainText(mRawData) : mRawData;
}

QString ZNTTextData::toRTF() const
{
    // An empty text stays an empty string and is not wrapped in an RTF document.
    if (mIsRTF || mRawData.isEmpty())
        return mRawData;
    return RtfWriter::fromPlainText(mRawData);
}

// The sum is written as RTF even when both sides are plain. No line break is put between them, and
// a side without readable runs adds nothing.
ZNTTextData ZNTTextData::operator+(const ZNTTextData& other) const
{
    // One document from both sets of runs: never two documents pasted together.
    StyledText runs = p_runs().value_or(StyledText());
    if (other.isValid()) {
        for (const StyleRun& run : other.p_runs().value_or(StyledText()))
            appendStyleRun(runs, run);
    }
    return ZNTTextData(runs.isEmpty() ? QString() : RtfWriter::write(runs));
}

QString ZNTTextData::textToHTML(const QString& text)
{
    return ZNTTextData(text).toHTML();
}

QString ZNTTextData::textToPlainText(const QString& text)
{
    return ZNTTextData(text).toPlainText();
}

QString ZNTTextData::textToRTF(const QString& text)
{
    return ZNTTextData(text).toRTF();
}

QString ZNTTextData::htmlTextToPlainText(const QString& text)
{
    // One per thread: the shared conversions run on worker threads too.
    thread_local const QRegularExpression tag(QStringLiteral("<[^<>]+>"));
    // Tags are removed with nothing put in their place, so "a<br>b" becomes "ab".
    QString out = text;
    // References after the tags: an escaped "&lt;b&gt;" is text to keep.
    return ZNTCoreLib::htmlEntitiesDecoded(out.remove(tag));
}

std::optional<QString> ZNTTextData::markupToRTF(const QString& text)
{
    // Only an opening tag from this list counts as markup. The name must be followed by white
    // space, '/' or '>', so "<bold>" is not taken for "<b>", and a comparison such as "a < b" does
    // not match.
    thread_local const QRegularExpression markup(
        QStringLiteral("<(?:p|div|span|font|br|b|i|u|em|strong|ul|ol|li|h[1-6]|blockquote|a|sup|sub|hr|table)(?:\\s[^<>]*)?/?>"),
        QRegularExpression::CaseInsensitiveOption);
    if (RtfReader::isRtf(text) || !markup.match(text).hasMatch())
        return std::nullopt;
    QTextDocument document;
    document.setHtml(htmlSanitized(text.trimmed()));
    // Markup that leaves no visible text, such as a lone "<br>", counts as nothing to convert.
    if (document.toPlainText().trimmed().isEmpty())
        return std::nullopt;
    const ZNTTextData formatted(&document);
    return formatted.text();
}

Dictionary ZNTTextData::serialize() const
{
    const QByteArray base64 = mRawData.toUtf8().toBase64();
    QStringList lines;
    // 100 bytes of UTF-8 make 136 base64 characters, stored as a line of 76 and one of 60.
    for (qsizetype i = 0; i < base64.size(); i += kBase64LineLength)
        lines.append(QString::fromLatin1(base64.mid(i, kBase64LineLength)));
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral("rawdata"), lines.join(QLatin1Char('\n')));
    return data;
}

void ZNTTextData::deserialize(const Dictionary& data)
{
    // A null dictionary leaves the present text untouched.
    if (data.isNull())
        return;
    const QVariant value = data.value(QStringLiteral("rawdata"));
    const QByteArray stored = value.metaType() == QMetaType::fromType<QByteArray>() ? value.toByteArray() : value.toString().toLatin1();
    QByteArray encoded;
    for (const char c : stored) {
        // The cast keeps a byte above 0x7F from being sign-extended into a huge code point where
        // char is signed.
        if (!QChar::isSpace(uchar(c)))
            encoded += c;
    }
    // Only the string is stored, so setText() has to work out the RTF flag and the digest again.
    setText(QString::fromUtf8(QByteArray::fromBase64(encoded)));
}

// Compares the stored strings through their digests: a plain text and an RTF text that read the
// same are not equal.
bool ZNTTextData::p_checkForEquality(const ZNTObject& other) const
{
    const auto* text = dynamic_cast<const ZNTTextData*>(&other);
    return text && text->mTextHash == mTextHash;
}

QString ZNTTextData::p_runsToHTML(const StyledText& runs)
{
    // Paragraphs split at '\n'; the empty one after a final '\n' is no paragraph.
    struct Paragraph {
        QString html;
        ParagraphAlignment alignment = ParagraphAlignment::Natural;
    };
    QList<Paragraph> paragraphs;
    Paragraph current;
    for (const StyleRun& run : runs) {
        const QStringList pieces = run.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // Each piece after the first follows a '\n', so it closes the current paragraph. Runs
            // without a '\n' keep adding to the same one: "a" then "b\nc" gives "ab" and "c".
            if (i > 0) {
                paragraphs.append(current);
                current = Paragraph();
            }
            StyleRun piece = run;
            piece.text = pieces.at(i);
            current.html += p_StyleRunToHTML(piece);
            // The last run to reach a paragraph sets its alignment. The empty piece after a final
            // '\n' sets it only until the next run arrives.
            current.alignment = run.alignment;
        }
    }
    if (!current.html.isEmpty())
        paragraphs.append(current);

    QString html;
    for (const Paragraph& paragraph : std::as_const(paragraphs)) {
        if (!html.isEmpty())
            html += QLatin1Char('\n');
        // An empty paragraph gets a <br> so that it keeps the height of a line: "a\n\nb" gives
        // three paragraphs, the middle one holding only the break.
        html += paragraphOpening(paragraph.alignment) + (paragraph.html.isEmpty() ? QStringLiteral("<br>") : paragraph.html)
            + QLatin1String("</p>");
    }
    return html;
}

QString ZNTTextData::p_StyleRunToHTML(const StyleRun& run)
{
    // No empty span is written: p_runsToHTML() recognises an empty paragraph by its empty HTML.
    if (run.text.isEmpty())
        return QString();
    QStringList declarations;
    QStringList fontParts;
    if (run.size > 0 && !run.font.isEmpty()) {
        if (run.bold)
            fontParts.append(QStringLiteral("bold"));
        if (run.italic)
            fontParts.append(QStringLiteral("italic"));
        // The shorthand fixes the order: bold and italic come before the size, and the family is
        // last, as in "font: bold 12px My Font".
        fontParts.append(cssNumber(run.size) + QLatin1String("px ") + cssFontFamily(run.font));
        declarations.append(QLatin1String("font: ") + fontParts.join(QLatin1Char(' ')));
    } else {
        // The font shorthand needs both size and family; without them, longhands.
        if (run.bold)
            declarations.append(QStringLiteral("font-weight: bold"));
        if (run.italic)
            declarations.append(QStringLiteral("font-style: italic"));
        if (run.size > 0)
            declarations.append(QLatin1String("font-size: ") + cssNumber(run.size) + QLatin1String("px"));
        if (!run.font.isEmpty())
            declarations.append(QLatin1String("font-family: ") + cssFontFamily(run.font));
    }
    // Both lines share one declaration, because a second text-decoration would override the first.
    if (run.underline || run.strikeThrough) {
        QStringList lines;
        if (run.underline)
            lines.append(QStringLiteral("underline"));
        if (run.strikeThrough)
            lines.append(QStringLiteral("line-through"));
        declarations.append(QLatin1String("text-decoration: ") + lines.join(QLatin1Char(' ')));
    }
    // Padded to six digits: 0x0000FF is "ff" in hexadecimal and becomes "0000FF". Colour 0 is no
    // colour and writes nothing.
    if (run.textColor != 0)
        declarations.append(QLatin1String("color: #") + QString::number(run.textColor & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0')).toUpper());

    // Escaping comes first; done afterwards, it would turn the inserted <br> into visible text.
    const QString text = htmlEscaped(run.text).replace(QChar::LineSeparator, QLatin1String("<br>"));
    if (declarations.isEmpty())
        return text;
    // The declarations are escaped as well, because a quoted font family brings double quotes into
    // the style attribute.
    return QLatin1String("<span style=\"") + htmlEscaped(declarations.join(QLatin1Char(';'))) + QLatin1String("\">") + text
        + QLatin1String("</span>");
}
