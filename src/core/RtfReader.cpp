#include "core/RtfReader.h"

#include "core/RtfCodePages.h"

#include <QByteArray>
#include <QHash>
#include <limits>
#include <vector>

namespace {

enum class Destination { Text, Skip, FontTable, ColorTable };

enum class Word {
    // document
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Bin,
    // destinations
    FontTable, ColorTable, SkipDestination, Upr, Ud, TextDestination,
    // font table entries
    Font, FontCharset, CodePage,
    // colour table entries
    Red, Green, Blue,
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
};

struct FontEntry {
    QString name;
    int codePage = 0;     // 0: the document's code page
};

class RtfParser {
public:
    explicit RtfParser(const QString& in) : mIn(in) {}
    std::optional<StyledText> parse();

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

    const QString& mIn;
    qsizetype mPos = 0;
    std::vector<GroupState> mStack;
    GroupState mState;
    bool mIgnorableNext = false;   // \* seen, the destination word comes next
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

    StyledText mRuns;
    StyleRun mRun;                 // the run being filled
    bool mFormatDirty = true;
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

// Text that may reach a run: '\t' and '\n' but no other control character.
bool isTextChar(QChar c)
{
    return (c.unicode() >= 0x20 && c.unicode() != 0x7F) || c == QLatin1Char('\t') || c == QLatin1Char('\n');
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

std::optional<StyledText> RtfParser::parse()
{
    if (!RtfReader::isRtf(mIn))
        return std::nullopt;
    const qsizetype size = mIn.size();
    while (mPos < size) {
        const QChar c = mIn.at(mPos++);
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
            const QChar next = mIn.at(mPos);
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
    return mRuns;
}

void RtfParser::p_openGroup()
{
    mStack.push_back(mState);
    mIgnorableNext = false;
    p_formatChanged();
}

bool RtfParser::p_closeGroup()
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
bool RtfParser::p_skippingFallback()
{
    if (mSkipFallback <= 0)
        return false;
    --mSkipFallback;
    return true;
}

void RtfParser::p_controlWord()
{
    const qsizetype size = mIn.size();
    const qsizetype start = mPos;
    while (mPos < size && isLetter(mIn.at(mPos)))
        ++mPos;
    // Real control words have at most 32 letters; a longer one matches none.
    char letters[32];
    const qsizetype length = qMin<qsizetype>(mPos - start, 32);
    for (qsizetype i = 0; i < length; ++i)
        letters[i] = char(mIn.at(start + i).unicode());
    const QByteArray name = QByteArray::fromRawData(letters, length);
    bool negative = false;
    if (mPos + 1 < size && mIn.at(mPos) == QLatin1Char('-') && isDigit(mIn.at(mPos + 1))) {
        negative = true;
        ++mPos;
    }
    bool hasParam = false;
    qint64 value = 0;
    while (mPos < size && isDigit(mIn.at(mPos))) {
        hasParam = true;
        value = qMin<qint64>(value * 10 + (mIn.at(mPos).unicode() - '0'), std::numeric_limits<int>::max());
        ++mPos;
    }
    if (mPos < size && mIn.at(mPos) == QLatin1Char(' '))
        ++mPos;
    const int param = int(negative ? -value : value);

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

void RtfParser::p_controlSymbol(QChar c)
{
    if (c == QLatin1Char('*')) {
        // Not a character: it only marks the destination word that follows.
        mIgnorableNext = true;
        return;
    }
    mIgnorableNext = false;
    if (c == QLatin1Char('\'')) {
        int value = -1;
        if (mPos + 1 < mIn.size()) {
            const int high = hexValue(mIn.at(mPos));
            const int low = hexValue(mIn.at(mPos + 1));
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

void RtfParser::p_hexByte(uchar byte)
{
    const int codePage = mState.destination == Destination::FontTable && mFontCodePage > 0 ? mFontCodePage : p_textCodePage();
    if (!mBytes.isEmpty() && codePage != mBytesCodePage)
        p_flushBytes();
    mBytesCodePage = codePage;
    mBytes.append(char(byte));
}

void RtfParser::p_literal(QChar c)
{
    mIgnorableNext = false;
    if (p_skippingFallback())
        return;
    // A double-byte character's trail byte is often written as itself.
    if (!mBytes.isEmpty() && RtfCodePages::isDoubleByte(mBytesCodePage) && c.unicode() >= 0x40 && c.unicode() < 0x7F) {
        qsizetype i = 0;
        bool awaitingTrail = false;
        while (i < mBytes.size()) {
            awaitingTrail = RtfCodePages::isLeadByte(mBytesCodePage, uchar(mBytes.at(i))) && i + 1 == mBytes.size();
            i += RtfCodePages::isLeadByte(mBytesCodePage, uchar(mBytes.at(i))) ? 2 : 1;
        }
        if (awaitingTrail) {
            mBytes.append(char(c.unicode()));
            return;
        }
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

void RtfParser::p_flushBytes()
{
    if (mBytes.isEmpty())
        return;
    const QString text = RtfCodePages::decode(mBytesCodePage, mBytes);
    mBytes.clear();
    p_applyText(text);
}

void RtfParser::p_applyText(QStringView text)
{
    switch (mState.destination) {
    case Destination::Text: {
        if (mState.hidden)
            return;
        if (mFormatDirty) {
            const StyleRun format = p_currentFormat();
            if (!format.sameFormat(mRun)) {
                p_flushRun();
                mRun = format;
            }
            mFormatDirty = false;
        }
        for (const QChar c : text) {
            if (isTextChar(c))
                mRun.text += c;
        }
        break;
    }
    case Destination::FontTable:
        mFontName += text;
        break;
    case Destination::ColorTable:
    case Destination::Skip:
        break;
    }
}

void RtfParser::p_flushRun()
{
    appendStyleRun(mRuns, mRun);
    mRun.text.clear();
}

void RtfParser::p_commitFont()
{
    QString name;
    for (const QChar c : std::as_const(mFontName)) {
        if (isTextChar(c) && c.unicode() >= 0x20)
            name += c;
    }
    repairSurrogates(name);
    mFonts.insert(mFontNumber, FontEntry{name.trimmed(), mFontCodePage});
    mFontName.clear();
    p_formatChanged();
}

void RtfParser::p_commitColor()
{
    if (mRed < 0 && mGreen < 0 && mBlue < 0)
        mColors.append(-1);
    else
        mColors.append((qint64(qMax(mRed, 0)) << 16) | (qMax(mGreen, 0) << 8) | qMax(mBlue, 0));
    mRed = mGreen = mBlue = -1;
    p_formatChanged();
}

int RtfParser::p_textCodePage() const
{
    const int font = mState.font >= 0 ? mState.font : mDefaultFont;
    const auto entry = mFonts.constFind(font);
    if (entry != mFonts.constEnd() && entry->codePage > 0)
        return entry->codePage;
    return mCodePage;
}

StyleRun RtfParser::p_currentFormat() const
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

void RtfParser::p_applyWord(const QByteArray& name, bool hasParam, int param)
{
    const bool ignorable = mIgnorableNext;
    mIgnorableNext = false;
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

} // namespace

std::optional<StyledText> RtfReader::read(const QString& rtf)
{
    RtfParser parser(rtf);
    return parser.parse();
}

QString RtfReader::toPlainText(const QString& rtf)
{
    const std::optional<StyledText> runs = read(rtf);
    return runs ? styledTextToPlainText(*runs) : QString();
}

bool RtfReader::isRtf(const QString& text)
{
    return text.startsWith(QLatin1String("{\\rtf"), Qt::CaseInsensitive);
}

QString RtfReader::textToPlainText(const QString& text)
{
    return isRtf(text) ? toPlainText(text) : text;
}
