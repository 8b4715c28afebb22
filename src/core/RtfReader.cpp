#include "core/RtfReader.h"

#include "core/RtfCodePages.h"

#include <QByteArray>
#include <QHash>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// Info and Field only when the header's fields are asked for
// (RtfReader::readInformation): an information or user-properties group,
// and one field of it.
enum class Destination { Text, Skip, FontTable, ColorTable, Info, Field };

enum class Word {
    // document
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Bin,
    // destinations
    FontTable, ColorTable, SkipDestination, Upr, Ud, TextDestination,
    // font table entries
    Font, FontCharset, CodePage,
    // colour table entries
    Red, Green, Blue,
    // paragraph format
    ParagraphDefault, AlignLeft, AlignCentre, AlignRight, AlignJustified,
    // character format
    Plain, Bold, Italic, Underline, UnderlineNone, Strike, StrikeDouble, FontSize, Color, Hidden,
    // characters
    Par, Line, Tab, Cell, Row, Char,
};

struct WordInfo {
    Word word;
    char16_t ch = 0; // the character of a Word::Char
};

const QHash<QByteArray, WordInfo>& words()
{
    static const QHash<QByteArray, WordInfo> table = [] {
        QHash<QByteArray, WordInfo> t;
        const auto add = [&t](const char* name, Word w, char16_t ch = 0) { t.insert(QByteArray(name), WordInfo{w, ch}); };
        add("ansi", Word::Ansi);
        add("mac", Word::Mac);
        add("pc", Word::Pc);
        add("pca", Word::Pca);
        add("ansicpg", Word::AnsiCpg);
        add("deff", Word::Deff);
        add("uc", Word::Uc);
        add("u", Word::U);
        add("bin", Word::Bin);
        add("fonttbl", Word::FontTable);
        add("colortbl", Word::ColorTable);
        add("upr", Word::Upr);
        add("ud", Word::Ud);
        // Destinations whose text is meant to be shown, also when marked \*.
        for (const char* name : {"fldrslt", "listtext", "pntext"})
            add(name, Word::TextDestination);
        // Destinations never shown: tables we don't use, pictures and
        // objects, page furniture, notes, field instructions, metadata.
        for (const char* name : {"stylesheet", "info", "pict", "object", "objdata", "shp", "shpinst",
                 "shppict", "nonshppict", "header", "headerl", "headerr", "headerf", "footer",
                 "footerl", "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor",
                 "fldinst", "fldtype", "themedata", "colorschememapping", "latentstyles", "datastore",
                 "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator", "filetbl",
                 "revtbl", "pgdsctbl", "bkmkstart", "bkmkend", "pn", "pntxta", "pntxtb", "txe",
                 "xe", "tc", "userprops", "docvar", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc",
                 "private", "template", "comment", "formfield", "mmathPr", "blipuid", "wgrffmtfilter",
                 "pgptbl", "protusertbl", "listpicture", "panose", "falt", "fname"})
            add(name, Word::SkipDestination);
        add("f", Word::Font);
        add("fcharset", Word::FontCharset);
        add("cpg", Word::CodePage);
        add("red", Word::Red);
        add("green", Word::Green);
        add("blue", Word::Blue);
        add("pard", Word::ParagraphDefault);
        add("ql", Word::AlignLeft);
        add("qc", Word::AlignCentre);
        add("qr", Word::AlignRight);
        add("qj", Word::AlignJustified);
        add("plain", Word::Plain);
        add("b", Word::Bold);
        add("i", Word::Italic);
        for (const char* name : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                 "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                 "ululdbwave", "ulw", "ulwave"})
            add(name, Word::Underline);
        add("ulnone", Word::UnderlineNone);
        add("strike", Word::Strike);
        add("striked", Word::StrikeDouble);
        add("fs", Word::FontSize);
        add("cf", Word::Color);
        add("v", Word::Hidden);
        add("par", Word::Par);
        add("page", Word::Par);
        add("line", Word::Line);
        add("tab", Word::Tab);
        add("cell", Word::Cell);
        add("nestcell", Word::Cell);
        add("row", Word::Row);
        add("nestrow", Word::Row);
        add("emdash", Word::Char, 0x2014);
        add("endash", Word::Char, 0x2013);
        add("emspace", Word::Char, 0x2003);
        add("enspace", Word::Char, 0x2002);
        add("qmspace", Word::Char, 0x2005);
        add("bullet", Word::Char, 0x2022);
        add("lquote", Word::Char, 0x2018);
        add("rquote", Word::Char, 0x2019);
        add("ldblquote", Word::Char, 0x201C);
        add("rdblquote", Word::Char, 0x201D);
        add("zwj", Word::Char, 0x200D);
        add("zwnj", Word::Char, 0x200C);
        add("zwbo", Word::Char, 0x200B);
        add("ltrmark", Word::Char, 0x200E);
        add("rtlmark", Word::Char, 0x200F);
        return t;
    }();
    return table;
}

bool isLetter(QChar c);
bool isDigit(QChar c);

using ControlWord = RtfReader::ControlWord;

// RtfReader::lexControlWord over bytes or text.
template <typename Unit>
ControlWord controlWordAt(const Unit* in, qsizetype size, qsizetype& pos)
{
    const auto at = [in](qsizetype i) { return QChar(char16_t(in[i])); };
    ControlWord word;
    const qsizetype start = pos;
    while (pos < size && isLetter(at(pos)))
        ++pos;
    word.length = qMin<qsizetype>(pos - start, 32);
    for (qsizetype i = 0; i < word.length; ++i)
        word.letters[i] = char(at(start + i).unicode());
    bool negative = false;
    if (pos + 1 < size && at(pos) == QLatin1Char('-') && isDigit(at(pos + 1))) {
        negative = true;
        ++pos;
    }
    qint64 value = 0;
    while (pos < size && isDigit(at(pos))) {
        word.hasParam = true;
        value = qMin<qint64>(value * 10 + (at(pos).unicode() - '0'), std::numeric_limits<int>::max());
        ++pos;
    }
    if (pos < size && at(pos) == QLatin1Char(' '))
        ++pos;
    word.param = int(negative ? -value : value);
    return word;
}

// Whether bytes or text open with "{\rtf", letter case ignored.
template <typename Unit>
bool opensAsRtf(const Unit* in, qsizetype size)
{
    static constexpr char kHead[] = "{\\rtf";
    if (size < 5)
        return false;
    for (int i = 0; i < 5; ++i) {
        const char16_t u = char16_t(in[i]);
        if ((u < 0x80 ? char16_t(QChar::toLower(u)) : u) != char16_t(kHead[i]))
            return false;
    }
    return true;
}

struct GroupState {
    Destination destination = Destination::Text;
    Destination uprResume = Destination::Skip; // what \ud restores inside \upr
    bool inUpr = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int font = -1;        // font number; -1: the default font (\deff)
    int halfPoints = 0;   // 0: the default size
    int color = 0;        // index in the colour table; 0 is automatic
    int uc = 1;           // fallback characters after \uN
    int field = -1;       // Destination::Field: the field's index
    bool userProperties = false; // Destination::Info: the user properties group
    // Inside a header's \upr group: the count of fields (Info) or the length
    // of the field's text (Field) when it opened, where its \ud form, when
    // one comes, replaces what the ANSI form added; -1 outside one.
    qsizetype uprMark = -1;
    ParagraphAlignment alignment = ParagraphAlignment::Natural; // \pard resets it
};

struct FontEntry {
    QString name;
    int codePage = 0;     // 0: the document's code page
};

// The input is text (every unit a character) or an RTF file's bytes (an
// 8-bit byte is a character of the code page in force, as if escaped \'hh).
template <typename Unit>
class RtfParser {
public:
    // Caps that keep a hostile document's tables small: real documents use
    // a few hundred fonts and colours at most, and short names.
    static constexpr qsizetype kMaxTableEntries = 4096;
    static constexpr qsizetype kMaxFontNameLength = 256;
    // Past this many runs a change of format no longer starts a run (the
    // text is kept): far more than a book holds, and it bounds what a
    // document of tiny groups in alternating formats can cost.
    static constexpr qsizetype kMaxRuns = qsizetype(1) << 19;

    static constexpr bool kBytes = std::is_same_v<Unit, uchar>;
    RtfParser(const Unit* in, qsizetype size) : mIn(in), mSize(size) {}
    std::optional<StyledText> parse();
    // Collect the header's fields into fields (and end at the body).
    void collectInformation(QList<RtfReader::InfoField>* fields) { mFields = fields; }

private:
    // tokens
    void p_controlWord();
    void p_controlSymbol(QChar c);
    void p_openGroup();
    bool p_closeGroup(); // false when the document's own group closed
    void p_hexByte(uchar byte);
    void p_literal(QChar c);

    void p_applyWord(const QByteArray& name, bool hasParam, int param);
    void p_applyText(QStringView text); // decoded text, never a table separator
    void p_applyChar(QChar c) { p_applyText(QStringView(&c, 1)); }
    void p_flushBytes();
    void p_flushRun();
    void p_commitFont();
    void p_commitColor();
    void p_formatChanged() { mFormatDirty = true; }
    int p_textCodePage() const;
    StyleRun p_currentFormat() const;
    bool p_skippingFallback();
    // The header's words when its fields are collected; true when the word
    // was taken (the reader's own handling then leaves it alone).
    bool p_informationWord(const QByteArray& name, bool hasParam, int param, bool fresh);
    // The runs split where their paragraphs' alignments differ, each piece
    // carrying its paragraph's.
    StyledText p_alignedRuns() const;

    QChar at(qsizetype i) const { return QChar(char16_t(mIn[i])); }

    const Unit* mIn;
    const qsizetype mSize;
    qsizetype mPos = 0;
    std::vector<GroupState> mStack;
    GroupState mState;
    bool mIgnorableNext = false;   // \* seen, the destination word comes next
    bool mGroupFresh = false;      // a group opened and nothing but \* read in it yet
    QList<RtfReader::InfoField>* mFields = nullptr; // the header's fields, when collected
    bool mHeaderEnded = false;     // the body began: collecting fields, the read ends
    int mSkipFallback = 0;

    int mCodePage = RtfCodePages::kDefault;
    int mDefaultFont = -1;
    QHash<int, FontEntry> mFonts;
    int mFontNumber = 0;           // the font table entry being read
    int mFontCodePage = 0;
    QString mFontName;
    QList<qint64> mColors;         // 0xRRGGBB, or -1 for automatic
    int mRed = -1, mGreen = -1, mBlue = -1;

    QByteArray mBytes;             // \'hh bytes not yet decoded
    int mBytesCodePage = 0;
    bool mAwaitingTrail = false;   // mBytes ends in a double-byte lead byte

    StyledText mRuns;
    StyleRun mRun;                 // the run being filled
    bool mFormatDirty = true;

    // A paragraph takes the alignment in force at its mark; the last one,
    // which may have none, the alignment at its last character.
    QList<ParagraphAlignment> mParagraphAlignments; // one per paragraph mark met in the text
    ParagraphAlignment mLastAlignment = ParagraphAlignment::Natural;
    bool mAnyAlignment = false;
};

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Text that may reach a run: '\t' and '\n' but no other control character,
// C1 controls (U+0080 to U+009F, which \uN and raw text can name) included.
bool isTextChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || u >= 0xA0 || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// Unpaired surrogates, which \uN can produce, become U+FFFD.
void repairSurrogates(QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
}

template <typename Unit>
std::optional<StyledText> RtfParser<Unit>::parse()
{
    if (!opensAsRtf(mIn, mSize))
        return std::nullopt;
    const qsizetype size = mSize;
    while (mPos < size && !mHeaderEnded) {
        const QChar c = at(mPos++);
        if (c == QLatin1Char('{')) {
            p_flushBytes();
            mSkipFallback = 0;
            p_openGroup();
            if (qsizetype(mStack.size()) > RtfReader::kMaxDepth)
                return std::nullopt;
        } else if (c == QLatin1Char('}')) {
            p_flushBytes();
            mSkipFallback = 0;
            if (!p_closeGroup())
                break;
        } else if (c == QLatin1Char('\\')) {
            if (mPos >= size)
                break;
            const QChar next = at(mPos);
            if (isLetter(next)) {
                p_controlWord();
            } else {
                ++mPos;
                p_controlSymbol(next);
            }
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Line ends in the source carry no meaning.
        } else {
            p_literal(c);
        }
    }
    p_flushBytes();
    p_flushRun();
    for (StyleRun& run : mRuns)
        repairSurrogates(run.text);
    if (mFields) {
        for (RtfReader::InfoField& field : *mFields)
            repairSurrogates(field.text);
    }
    if (mAnyAlignment)
        return p_alignedRuns();
    return mRuns;
}

template <typename Unit>
StyledText RtfParser<Unit>::p_alignedRuns() const
{
    StyledText out;
    qsizetype paragraph = 0;
    const auto alignmentOf = [this](qsizetype index) {
        return index < mParagraphAlignments.size() ? mParagraphAlignments.at(index) : mLastAlignment;
    };
    for (const StyleRun& run : mRuns) {
        const QString& text = run.text;
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype mark = text.indexOf(QLatin1Char('\n'), start);
            const qsizetype end = mark < 0 ? text.size() : mark + 1;
            StyleRun piece;
            piece.font = run.font;
            piece.size = run.size;
            piece.bold = run.bold;
            piece.italic = run.italic;
            piece.underline = run.underline;
            piece.strikeThrough = run.strikeThrough;
            piece.textColor = run.textColor;
            // Past the cap of runs the rest keeps the last piece's alignment.
            piece.alignment = out.size() < kMaxRuns || out.isEmpty() ? alignmentOf(paragraph) : out.last().alignment;
            piece.text = text.mid(start, end - start);
            appendStyleRun(out, piece);
            if (mark >= 0)
                ++paragraph;
            start = end;
        }
    }
    return out;
}

template <typename Unit>
void RtfParser<Unit>::p_openGroup()
{
    mStack.push_back(mState);
    mIgnorableNext = false;
    mGroupFresh = true;
    p_formatChanged();
}

template <typename Unit>
bool RtfParser<Unit>::p_closeGroup()
{
    if (mState.destination == Destination::FontTable && !mFontName.isEmpty())
        p_commitFont();
    mIgnorableNext = false;
    if (mStack.size() <= 1)
        return false;
    mState = mStack.back();
    mStack.pop_back();
    p_formatChanged();
    return true;
}

// True when the token just read is a fallback character of \uN, to be dropped.
template <typename Unit>
bool RtfParser<Unit>::p_skippingFallback()
{
    if (mSkipFallback <= 0)
        return false;
    --mSkipFallback;
    return true;
}

template <typename Unit>
void RtfParser<Unit>::p_controlWord()
{
    const qsizetype size = mSize;
    const ControlWord word = controlWordAt(mIn, mSize, mPos);
    const QByteArray name = word.name();
    const bool hasParam = word.hasParam;
    const int param = word.param;

    // \bin's data must be passed over whatever the state, fallback included.
    if (name == "bin") {
        p_flushBytes();
        mSkipFallback = qMax(0, mSkipFallback - 1);
        if (hasParam && param > 0)
            mPos = qMin<qsizetype>(size, mPos + param);
        return;
    }
    if (p_skippingFallback())
        return;
    p_flushBytes();
    p_applyWord(name, hasParam, param);
}

template <typename Unit>
void RtfParser<Unit>::p_controlSymbol(QChar c)
{
    if (c == QLatin1Char('*')) {
        // Not a character: it only marks the destination word that follows.
        mIgnorableNext = true;
        return;
    }
    mIgnorableNext = false;
    mGroupFresh = false;
    if (c == QLatin1Char('\'')) {
        int value = -1;
        if (mPos + 1 < mSize) {
            const int high = hexValue(at(mPos));
            const int low = hexValue(at(mPos + 1));
            if (high >= 0 && low >= 0) {
                value = high * 16 + low;
                mPos += 2;
            }
        }
        if (p_skippingFallback() || value < 0)
            return;
        p_hexByte(uchar(value));
        return;
    }
    if (p_skippingFallback())
        return;
    p_flushBytes();
    switch (c.unicode()) {
    case '\\':
    case '{':
    case '}':
        p_applyChar(c);
        break;
    case '~': p_applyChar(QChar(0x00A0)); break;
    case '-': p_applyChar(QChar(0x00AD)); break;
    case '_': p_applyChar(QChar(0x2011)); break;
    case '\n':
    case '\r':
        p_applyWord("par", false, 0);
        break;
    default:
        break; // \: \| and unknown symbols
    }
}

template <typename Unit>
void RtfParser<Unit>::p_hexByte(uchar byte)
{
    // The header's fields are in the document's code page, whatever the fonts say.
    const int codePage = mState.destination == Destination::FontTable && mFontCodePage > 0 ? mFontCodePage
                         : mState.destination == Destination::Field                     ? mCodePage
                                                                                        : p_textCodePage();
    if (!mBytes.isEmpty() && codePage != mBytesCodePage)
        p_flushBytes();
    mBytesCodePage = codePage;
    mBytes.append(char(byte));
    // A trail byte completes the character; a lead byte opens one.
    mAwaitingTrail = !mAwaitingTrail && RtfCodePages::isLeadByte(codePage, byte);
}

template <typename Unit>
void RtfParser<Unit>::p_literal(QChar c)
{
    mIgnorableNext = false;
    mGroupFresh = false;
    if (p_skippingFallback())
        return;
    if constexpr (kBytes) {
        // An 8-bit byte of the file is a character of the code page in force.
        if (c.unicode() >= 0x80) {
            p_hexByte(uchar(c.unicode()));
            return;
        }
    }
    // A double-byte character's trail byte is often written as itself.
    if (mAwaitingTrail && c.unicode() >= 0x40 && c.unicode() < 0x7F) {
        mBytes.append(char(c.unicode()));
        mAwaitingTrail = false;
        return;
    }
    p_flushBytes();
    if (mState.destination == Destination::FontTable && c == QLatin1Char(';')) {
        p_commitFont();
        return;
    }
    if (mState.destination == Destination::ColorTable) {
        if (c == QLatin1Char(';'))
            p_commitColor();
        return;
    }
    if (isTextChar(c))
        p_applyChar(c);
}

template <typename Unit>
void RtfParser<Unit>::p_flushBytes()
{
    if (mBytes.isEmpty())
        return;
    const QString text = RtfCodePages::decode(mBytesCodePage, mBytes);
    mBytes.clear();
    mAwaitingTrail = false;
    p_applyText(text);
}

template <typename Unit>
void RtfParser<Unit>::p_applyText(QStringView text)
{
    switch (mState.destination) {
    case Destination::Text: {
        if (mState.hidden)
            return;
        if (mFormatDirty) {
            const StyleRun format = p_currentFormat();
            if (!format.sameFormat(mRun) && mRuns.size() + 1 < kMaxRuns) { // mRun is one more
                p_flushRun();
                mRun = format;
            }
            mFormatDirty = false;
        }
        for (const QChar c : text) {
            if (c == QChar::ParagraphSeparator || c == QLatin1Char('\n')) {
                mRun.text += QLatin1Char('\n'); // as plain text gives it
                mParagraphAlignments.append(mState.alignment);
            } else if (isTextChar(c)) {
                mRun.text += c;
            }
        }
        mLastAlignment = mState.alignment;
        mAnyAlignment = mAnyAlignment || mState.alignment != ParagraphAlignment::Natural;
        break;
    }
    case Destination::FontTable:
        if (mFontName.size() < kMaxFontNameLength)
            mFontName += text.left(kMaxFontNameLength - mFontName.size());
        break;
    case Destination::Field: {
        QString& into = (*mFields)[mState.field].text;
        for (const QChar c : text) {
            if (isTextChar(c))
                into += c == QChar::ParagraphSeparator ? QLatin1Char('\n') : c;
        }
        break;
    }
    case Destination::ColorTable:
    case Destination::Skip:
    case Destination::Info:
        break;
    }
}

template <typename Unit>
void RtfParser<Unit>::p_flushRun()
{
    appendStyleRun(mRuns, mRun);
    mRun.text.clear();
}

template <typename Unit>
void RtfParser<Unit>::p_commitFont()
{
    QString name;
    for (const QChar c : std::as_const(mFontName)) {
        if (isTextChar(c) && c.unicode() >= 0x20)
            name += c;
    }
    repairSurrogates(name);
    if (mFonts.size() < kMaxTableEntries || mFonts.contains(mFontNumber))
        mFonts.insert(mFontNumber, FontEntry{name.trimmed(), mFontCodePage});
    mFontName.clear();
    p_formatChanged();
}

template <typename Unit>
void RtfParser<Unit>::p_commitColor()
{
    if (mColors.size() >= kMaxTableEntries) {
        mRed = mGreen = mBlue = -1;
        return;
    }
    if (mRed < 0 && mGreen < 0 && mBlue < 0)
        mColors.append(-1);
    else
        mColors.append((qint64(qMax(mRed, 0)) << 16) | (qMax(mGreen, 0) << 8) | qMax(mBlue, 0));
    mRed = mGreen = mBlue = -1;
    p_formatChanged();
}

template <typename Unit>
int RtfParser<Unit>::p_textCodePage() const
{
    const int font = mState.font >= 0 ? mState.font : mDefaultFont;
    const auto entry = mFonts.constFind(font);
    if (entry != mFonts.constEnd() && entry->codePage > 0)
        return entry->codePage;
    return mCodePage;
}

template <typename Unit>
StyleRun RtfParser<Unit>::p_currentFormat() const
{
    StyleRun run;
    run.bold = mState.bold;
    run.italic = mState.italic;
    run.underline = mState.underline;
    run.strikeThrough = mState.strike;
    run.size = mState.halfPoints / 2.0;
    run.font = mFonts.value(mState.font >= 0 ? mState.font : mDefaultFont).name;
    const qint64 color = mState.color > 0 ? mColors.value(mState.color, -1) : -1;
    run.textColor = color < 0 ? 0 : quint32(color);
    return run;
}

template <typename Unit>
void RtfParser<Unit>::p_applyWord(const QByteArray& name, bool hasParam, int param)
{
    const bool ignorable = mIgnorableNext;
    mIgnorableNext = false;
    const bool fresh = mGroupFresh;
    mGroupFresh = false;
    if (mFields && p_informationWord(name, hasParam, param, fresh))
        return;
    const auto found = words().constFind(name);
    if (found == words().constEnd()) {
        // \* promises that a reader may skip a destination it does not know.
        if (ignorable)
            mState.destination = Destination::Skip;
        return;
    }
    const Word word = found->word;
    GroupState& s = mState;

    if (s.destination == Destination::Skip) {
        if (word == Word::Ud && s.inUpr)
            s.destination = s.uprResume;
        return;
    }
    if (ignorable && word != Word::FontTable && word != Word::ColorTable && word != Word::Ud
        && word != Word::TextDestination) {
        s.destination = Destination::Skip;
        return;
    }
    // A toggle without a parameter turns on; with 0 it turns off.
    const bool on = !hasParam || param != 0;

    switch (word) {
    case Word::Ansi: mCodePage = RtfCodePages::kDefault; break;
    case Word::Mac: mCodePage = 10000; break;
    case Word::Pc: mCodePage = 437; break;
    case Word::Pca: mCodePage = 850; break;
    case Word::AnsiCpg:
        if (hasParam && param > 0)
            mCodePage = param;
        break;
    case Word::Deff:
        if (hasParam)
            mDefaultFont = param;
        p_formatChanged();
        break;
    case Word::Uc:
        if (hasParam)
            s.uc = qBound(0, param, 16);
        break;
    case Word::U:
        if (hasParam) {
            // Sixteen bits, written signed by most writers, unsigned by some.
            const bool inRange = param >= -32768 && param <= 65535;
            const char16_t unit = inRange ? char16_t(param < 0 ? param + 65536 : param) : char16_t(QChar::ReplacementCharacter);
            p_applyChar(QChar(unit));
            mSkipFallback = s.uc;
        }
        break;
    case Word::Bin:
        break; // handled where the word is read
    case Word::FontTable:
        s.destination = Destination::FontTable;
        mFontName.clear();
        break;
    case Word::ColorTable:
        s.destination = Destination::ColorTable;
        mRed = mGreen = mBlue = -1;
        break;
    case Word::SkipDestination:
        s.destination = Destination::Skip;
        break;
    case Word::Upr:
        s.inUpr = true;
        s.uprResume = s.destination;
        s.destination = Destination::Skip;
        break;
    case Word::Ud:
    case Word::TextDestination:
        break;
    case Word::Font:
        if (!hasParam)
            break;
        if (s.destination == Destination::FontTable) {
            if (!mFontName.trimmed().isEmpty())
                p_commitFont();
            mFontNumber = param;
            mFontCodePage = 0;
            mFontName.clear();
        } else {
            s.font = param;
            p_formatChanged();
        }
        break;
    case Word::FontCharset:
        if (s.destination == Destination::FontTable && hasParam)
            mFontCodePage = RtfCodePages::codePageForCharset(param);
        break;
    case Word::CodePage:
        if (s.destination == Destination::FontTable && hasParam && param > 0)
            mFontCodePage = param;
        break;
    case Word::Red: mRed = qBound(0, param, 255); break;
    case Word::Green: mGreen = qBound(0, param, 255); break;
    case Word::Blue: mBlue = qBound(0, param, 255); break;
    case Word::ParagraphDefault: s.alignment = ParagraphAlignment::Natural; break;
    case Word::AlignLeft: s.alignment = ParagraphAlignment::Natural; break; // the default
    case Word::AlignCentre: s.alignment = ParagraphAlignment::Centre; break;
    case Word::AlignRight: s.alignment = ParagraphAlignment::Right; break;
    case Word::AlignJustified: s.alignment = ParagraphAlignment::Justified; break;
    case Word::Plain:
        s.bold = s.italic = s.underline = s.strike = s.hidden = false;
        s.font = -1;
        s.halfPoints = 0;
        s.color = 0;
        p_formatChanged();
        break;
    case Word::Bold: s.bold = on; p_formatChanged(); break;
    case Word::Italic: s.italic = on; p_formatChanged(); break;
    case Word::Underline: s.underline = on; p_formatChanged(); break;
    case Word::UnderlineNone: s.underline = false; p_formatChanged(); break;
    case Word::Strike: s.strike = on; p_formatChanged(); break;
    case Word::StrikeDouble: s.strike = hasParam && param != 0; p_formatChanged(); break;
    case Word::Hidden: s.hidden = on; break;
    case Word::FontSize:
        s.halfPoints = hasParam ? qBound(0, param, 32767) : 24;
        p_formatChanged();
        break;
    case Word::Color:
        s.color = hasParam ? qMax(0, param) : 0;
        p_formatChanged();
        break;
    case Word::Par:
    case Word::Row:
        p_applyChar(QLatin1Char('\n'));
        break;
    case Word::Line:
        p_applyChar(QChar(QChar::LineSeparator));
        break;
    case Word::Tab:
    case Word::Cell:
        p_applyChar(QLatin1Char('\t'));
        break;
    case Word::Char:
        p_applyChar(QChar(found->ch));
        break;
    }
}

template <typename Unit>
bool RtfParser<Unit>::p_informationWord(const QByteArray& name, bool hasParam, int param, bool fresh)
{
    GroupState& s = mState;
    // mStack holds the state outside each open group: one entry inside the
    // document's own group, two inside a group of it.
    const qsizetype depth = qsizetype(mStack.size());
    if (depth == 1 && (name == "par" || name == "pard")) {
        mHeaderEnded = true;
        return true;
    }
    // name is raw data over the lexer's buffer: what is kept is copied.
    const QByteArray word = QByteArray(name.constData(), name.size());
    const auto add = [this, &s, &word]() {
        if (mFields->size() >= kMaxTableEntries)
            return -1;
        RtfReader::InfoField field;
        field.userProperty = s.userProperties;
        field.word = word;
        mFields->append(field);
        return int(mFields->size() - 1);
    };
    switch (s.destination) {
    case Destination::Text:
        if (!fresh || depth != 2 || (name != "info" && name != "userprops"))
            return false;
        s.destination = Destination::Info;
        s.userProperties = name == "userprops";
        add();                                       // the group itself: it is there
        return true;
    case Destination::Info:
        // \upr's ANSI form is read, and replaced by its \ud form when one
        // follows (a reader that knows no \ud keeps the ANSI form).
        if (name == "upr") {
            s.uprMark = mFields->size();
            return true;
        }
        if (name == "ud") {
            if (s.uprMark >= 0)
                mFields->resize(s.uprMark);
            s.uprMark = -1;
            return true;
        }
        if (name == "uc")
            return false;
        if (fresh) {
            const int field = add();
            s.destination = field < 0 ? Destination::Skip : Destination::Field;
            s.field = field;
            s.uprMark = -1;
            if (field >= 0 && hasParam)
                (*mFields)[field].numbers.append({word, param});
        } else if (hasParam) {
            const int field = add();
            if (field >= 0)
                (*mFields)[field].numbers.append({word, param});
        }
        return true;
    case Destination::Field:
        // \upr inside a field as in the information group, over its text.
        if (name == "upr") {
            s.uprMark = (*mFields)[s.field].text.size();
            return true;
        }
        if (name == "ud") {
            if (s.uprMark >= 0)
                (*mFields)[s.field].text.truncate(s.uprMark);
            s.uprMark = -1;
            return true;
        }
        // \uN and \uc as in the body; other numbered words belong to the field.
        if (name == "u" || name == "uc" || !hasParam)
            return false;
        if ((*mFields)[s.field].numbers.size() < kMaxTableEntries)
            (*mFields)[s.field].numbers.append({word, param});
        return true;
    case Destination::Skip:
    case Destination::FontTable:
    case Destination::ColorTable:
        return false;
    }
    return false;
}

} // namespace

std::optional<StyledText> RtfReader::read(const QString& rtf)
{
    RtfParser<char16_t> parser(reinterpret_cast<const char16_t*>(rtf.utf16()), rtf.size());
    return parser.parse();
}

std::optional<StyledText> RtfReader::read(const QByteArray& rtf)
{
    RtfParser<uchar> parser(reinterpret_cast<const uchar*>(rtf.constData()), rtf.size());
    return parser.parse();
}

QList<RtfReader::InfoField> RtfReader::readInformation(const QByteArray& rtf)
{
    QList<InfoField> fields;
    RtfParser<uchar> parser(reinterpret_cast<const uchar*>(rtf.constData()), rtf.size());
    parser.collectInformation(&fields);
    if (!parser.parse())
        return {};
    return fields;
}

QString RtfReader::textFromBytes(const QByteArray& rtf)
{
    const auto* in = reinterpret_cast<const uchar*>(rtf.constData());
    const qsizetype size = rtf.size();
    static constexpr char kHex[] = "0123456789abcdef";
    QString out;
    out.reserve(size);
    qsizetype pos = 0;
    while (pos < size) {
        const uchar b = in[pos];
        if (b == '\\' && pos + 1 < size && isLetter(QChar(char16_t(in[pos + 1])))) {
            const qsizetype start = pos;
            ++pos;
            const ControlWord word = controlWordAt(in, size, pos);
            out += QLatin1String(reinterpret_cast<const char*>(in + start), pos - start);
            if (word.name() == "bin" && word.hasParam && word.param > 0) {
                // Binary data: byte for byte, as the reader skips it.
                const qsizetype end = qMin<qsizetype>(size, pos + word.param);
                out += QLatin1String(reinterpret_cast<const char*>(in + pos), end - pos);
                pos = end;
            }
        } else if (b == '\\' && pos + 1 < size) {
            // A control symbol (an escaped brace or backslash among them) as it is.
            out += QLatin1String(reinterpret_cast<const char*>(in + pos), 2);
            pos += 2;
        } else if (b >= 0x80) {
            out += QLatin1String("\\'");
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
            ++pos;
        } else {
            out += QLatin1Char(char(b));
            ++pos;
        }
    }
    return out;
}

QString RtfReader::toPlainText(const QString& rtf)
{
    const std::optional<StyledText> runs = read(rtf);
    return runs ? styledTextToPlainText(*runs) : QString();
}

bool RtfReader::isRtf(const QString& text)
{
    return opensAsRtf(text.utf16(), text.size());
}

bool RtfReader::isRtf(const QByteArray& bytes)
{
    return opensAsRtf(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}

QString RtfReader::textToPlainText(const QString& text)
{
    return isRtf(text) ? toPlainText(text) : text;
}

RtfReader::ControlWord RtfReader::lexControlWord(const char* in, qsizetype size, qsizetype& pos)
{
    return controlWordAt(reinterpret_cast<const uchar*>(in), size, pos);
}
