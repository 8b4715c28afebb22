#include "core/ZNTXmlPlistParser.h"

#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "core/SettingsWriter.h"
#include "core/PictureService.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSequentialIterable>
#include <QStringDecoder>
#include <QTime>
#include <QXmlStreamReader>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZNTCoreLib {

namespace {

bool nameIs(QStringView name, QLatin1String expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// The leading number of a text: optional sign, digits, optional fraction,
// optional exponent. Returns the matched span (empty when there is none).
QStringView leadingNumber(QStringView text, bool* integral)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    qsizetype digits = i - digitsStart;
    *integral = true;
    if (i < text.size() && text.at(i) == u'.') {
        qsizetype j = i + 1;
        while (j < text.size() && text.at(j).unicode() >= '0' && text.at(j).unicode() <= '9')
            ++j;
        if (j - i - 1 > 0 || digits > 0) {
            digits += j - i - 1;
            i = j;
            *integral = false;
        }
    }
    if (digits == 0)
        return QStringView();
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == u'-' || text.at(j) == u'+'))
            ++j;
        const qsizetype expStart = j;
        while (j < text.size() && text.at(j).unicode() >= '0' && text.at(j).unicode() <= '9')
            ++j;
        if (j > expStart) {
            i = j;
            *integral = false;
        }
    }
    return text.mid(start, i - start);
}

std::optional<double> specialReal(QStringView text)
{
    const QString t = text.trimmed().toString().toLower();
    if (t == QLatin1String("inf") || t == QLatin1String("+inf") || t == QLatin1String("infinity"))
        return std::numeric_limits<double>::infinity();
    if (t == QLatin1String("-inf") || t == QLatin1String("-infinity"))
        return -std::numeric_limits<double>::infinity();
    if (t == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

double readReal(QStringView text)
{
    bool integral = false;
    const QStringView number = leadingNumber(text, &integral);
    if (number.isEmpty())
        return specialReal(text).value_or(0.0);
    const double value = number.toString().toLatin1().toDouble(); // C locale
    // The conversion loses the sign of zero: "-0.0" is -0.0.
    return value == 0 && number.startsWith(u'-') ? -0.0 : value;
}

qint64 readInteger(QStringView text)
{
    bool integral = false;
    const QStringView number = leadingNumber(text, &integral);
    if (number.isEmpty())
        return 0;
    if (integral) {
        bool ok = false;
        const qint64 exact = number.toString().toLongLong(&ok);
        if (ok)
            return exact;
        return number.trimmed().startsWith(u'-') ? std::numeric_limits<qint64>::min()
                                                 : std::numeric_limits<qint64>::max();
    }
    const double real = number.toString().toLatin1().toDouble();
    if (!(real > -9.2233720368547758e18))
        return std::numeric_limits<qint64>::min();
    if (!(real < 9.2233720368547758e18))
        return std::numeric_limits<qint64>::max();
    return qint64(std::trunc(real));
}

// The wall-clock fields as a local date. A time that the local clock skips
// (a daylight-saving gap) has no local date; it keeps its fields at the
// offset in force just before the gap, so it stays a date and writes back
// as it was read.
QDateTime localDateTime(const QDate& date, const QTime& time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    const int before = QDateTime(date, time, Qt::UTC).addDays(-1).toLocalTime().offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, before);
}

// "2016-05-04T10:20:30Z" and "2016-05-04" as local wall-clock fields.
QVariant readDate(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('T'));
    if (parts.size() > 1) {
        QString sql = parts.join(QLatin1Char(' '));
        const qsizetype z = sql.indexOf(QLatin1Char('Z'));
        if (z >= 0)
            sql.remove(z, 1);
        const QStringList halves = sql.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QDate date = QDate::fromString(halves.value(0), Qt::ISODate);
        QString clock = halves.value(1);
        const qsizetype dot = clock.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            clock.truncate(dot); // seconds are the finest unit
        const QTime time = QTime::fromString(clock, QStringLiteral("HH:mm:ss"));
        if (!date.isValid() || !time.isValid())
            return QVariant();
        return localDateTime(date, time);
    }
    const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return QVariant();
    return localDateTime(date, QTime(0, 0));
}

// Streams one document into values. Whitespace-only text between elements is
// not a child node; inside a value element it is the value.
class PlistReader {
public:
    explicit PlistReader(const QByteArray& bytes) : x(bytes)
    {
        x.setNamespaceProcessing(false);
        x.setEntityExpansionLimit(4096);
    }

    qint64 status = 0;
    QString message;
    QString version;
    QVariant root;

    void p_parse()
    {
        // Top level: the first element must be the plist root.
        while (!x.atEnd()) {
            const auto token = x.readNext();
            if (token == QXmlStreamReader::DTD && !p_checkDtd())
                return;
            if (token == QXmlStreamReader::StartElement)
                break;
        }
        if (p_xmlFailed())
            return;
        if (x.tokenType() != QXmlStreamReader::StartElement || !nameIs(x.name(), QLatin1String("plist"))) {
            status = statusNumber(ZNTXmlPlistParser::Status::NotAPropertyList);
            return;
        }
        version = x.attributes().value(QLatin1String("version")).toString();

        QVariant value;
        int children = 0;
        for (Child c = nextChild(); c != Child::End; c = nextChild()) {
            ++children;
            if (c == Child::Element) {
                if (children == 1)
                    value = p_parseNode();
                else
                    x.skipCurrentElement();
            }
            if (status != 0)
                return;
        }
        if (p_xmlFailed())
            return;
        while (!x.atEnd())
            x.readNext(); // the rest must be well formed too
        if (p_xmlFailed())
            return;
        if (children != 1) {
            status = statusNumber(ZNTXmlPlistParser::Status::NotAPropertyList);
            return;
        }
        root = value;
    }

private:
    enum class Child { End, Element, Text, Other };

    QXmlStreamReader x;
    int depth = 0;

    bool p_checkDtd()
    {
        for (const QXmlStreamEntityDeclaration& e : x.entityDeclarations()) {
            if (!e.systemId().isEmpty() || !e.publicId().isEmpty()) {
                x.raiseError(QStringLiteral("External entity \"%1\" refused").arg(e.name().toString()));
                p_xmlFailed();
                return false;
            }
        }
        return true;
    }

    bool p_xmlFailed()
    {
        if (!x.hasError())
            return false;
        if (status == 0) {
            status = qint64(x.error());
            message = QStringLiteral("%1 (line %2, column %3)")
                          .arg(x.errorString())
                          .arg(x.lineNumber())
                          .arg(x.columnNumber());
        }
        return true;
    }

    void fail(qint64 code)
    {
        if (status == 0)
            status = code;
    }

    // The next child node of the current container element.
    Child nextChild()
    {
        while (!x.atEnd()) {
            switch (x.readNext()) {
            case QXmlStreamReader::StartElement:
                return Child::Element;
            case QXmlStreamReader::EndElement:
                return Child::End;
            case QXmlStreamReader::Characters:
                if (x.isWhitespace())
                    continue;
                return Child::Text;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                continue; // white space to other readers, wherever it stands
            case QXmlStreamReader::EntityReference:
                x.raiseError(QStringLiteral("Unresolved entity \"%1\" refused").arg(x.name().toString()));
                return Child::End;
            case QXmlStreamReader::Invalid:
                return Child::End;
            default:
                return Child::Other;
            }
        }
        return Child::End;
    }

    // Skips the remaining children of the current container after child c.
    void skipRest(Child c)
    {
        if (c == Child::Element)
            x.skipCurrentElement();
        for (Child next = nextChild(); next != Child::End; next = nextChild()) {
            if (next == Child::Element)
                x.skipCurrentElement();
        }
    }

    QVariant p_parseNode()
    {
        if (++depth > ZNTXmlPlistParser::kMaxDepth) {
            x.raiseError(QStringLiteral("Values nested deeper than %1 levels").arg(ZNTXmlPlistParser::kMaxDepth));
            p_xmlFailed();
            return QVariant();
        }
        QVariant value;
        const QStringView name = x.name();
        if (nameIs(name, QLatin1String("array")))
            value = p_parseArrayNode();
        else if (nameIs(name, QLatin1String("dict")))
            value = p_parseDictNode();
        else
            value = p_parseSingleValueNode();
        --depth;
        return value;
    }

    QVariant p_parseDictNode()
    {
        Dictionary dict = Dictionary::create();
        for (Child c = nextChild(); c != Child::End; c = nextChild()) {
            if (c != Child::Element || !nameIs(x.name(), QLatin1String("key"))) {
                // Not a key where one belongs: the entries so far are the dictionary.
                skipRest(c);
                break;
            }
            bool hasChild = false;
            const QString key = leafText(&hasChild);
            if (status != 0 || p_xmlFailed())
                return QVariant();
            if (!hasChild) {
                fail(statusNumber(ZNTXmlPlistParser::Status::BadKey));
                return QVariant();
            }
            const Child v = nextChild();
            if (p_xmlFailed())
                return QVariant();
            if (v == Child::End) {
                fail(statusNumber(ZNTXmlPlistParser::Status::BadKey));
                return QVariant();
            }
            const QVariant value = v == Child::Element ? p_parseNode() : QVariant();
            if (status != 0)
                return QVariant();
            dict.setValue(key, value);
        }
        return dict.toVariant();
    }

    QVariant p_parseArrayNode()
    {
        QVariantList list;
        for (Child c = nextChild(); c != Child::End; c = nextChild()) {
            list.append(c == Child::Element ? p_parseNode() : QVariant());
            if (status != 0)
                return QVariant();
        }
        return list;
    }

    // The text of the current value element: the text before its first
    // child element, comments passed over; hasChild tells whether it has
    // any text or element at all.
    QString leafText(bool* hasChild)
    {
        QString text;
        bool textDone = false;
        *hasChild = false;
        while (!x.atEnd()) {
            switch (x.readNext()) {
            case QXmlStreamReader::Characters:
                *hasChild = true;
                if (!textDone)
                    text += x.text();
                break;
            case QXmlStreamReader::EndElement:
                return text;
            case QXmlStreamReader::StartElement:
                *hasChild = true;
                textDone = true;
                x.skipCurrentElement();
                break;
            case QXmlStreamReader::EntityReference:
                x.raiseError(QStringLiteral("Unresolved entity \"%1\" refused").arg(x.name().toString()));
                return QString();
            case QXmlStreamReader::Invalid:
                return QString();
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break; // the text goes on after it: "1<!-- c -->2" is 12
            default:
                *hasChild = true;
                textDone = true;
                break;
            }
        }
        return text;
    }

    QVariant p_parseSingleValueNode()
    {
        enum class Kind { String, Integer, Real, True, False, Date, Data, Other };
        const QStringView name = x.name();
        Kind kind = Kind::Other;
        if (nameIs(name, QLatin1String("string")))
            kind = Kind::String;
        else if (nameIs(name, QLatin1String("integer")))
            kind = Kind::Integer;
        else if (nameIs(name, QLatin1String("real")))
            kind = Kind::Real;
        else if (nameIs(name, QLatin1String("true")))
            kind = Kind::True;
        else if (nameIs(name, QLatin1String("false")))
            kind = Kind::False;
        else if (nameIs(name, QLatin1String("date")))
            kind = Kind::Date;
        else if (nameIs(name, QLatin1String("data")))
            kind = Kind::Data;
        bool hasChild = false;
        const QString text = leafText(&hasChild);
        switch (kind) {
        case Kind::String: return text;
        case Kind::Integer: return hasChild ? readInteger(text) : qint64(0);
        case Kind::Real: return hasChild ? readReal(text) : 0.0;
        case Kind::True: return true;
        case Kind::False: return false;
        case Kind::Date: return hasChild ? readDate(text) : QVariant();
        case Kind::Data:
            // Line breaks between the encoded lines are skipped.
            return hasChild ? QVariant(QByteArray::fromBase64(text.toLatin1())) : QVariant();
        case Kind::Other: break;
        }
        return QVariant();
    }
};

// Reads the plain shape of property list that this program writes straight
// from its UTF-8 bytes, without QXmlStreamReader's per-character work: an
// XML declaration of version 1.0 in UTF-8 or none, a document type without
// an internal subset, comments, a "plist" root with at most its "version",
// dictionaries of keys and values, arrays, and value elements whose text
// holds the predefined and numeric references. Anything else (processing
// instructions, CDATA, other encodings or entities, attributes, text beside
// elements, a value without a key, a carriage return, a malformed document)
// it declines, and PlistReader reads the document and says what is wrong.
// What it does read is the value PlistReader makes.
class Utf8PlistReader {
public:
    explicit Utf8PlistReader(const QByteArray& bytes)
        : at(bytes.constData()), end(bytes.constData() + bytes.size())
    {
    }

    QVariant root;
    QString version;

    // False when the document is left to PlistReader.
    bool read()
    {
        for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\"?>"}) {
            if (p_take(declaration))
                break;
        }
        if (!p_skipMisc())
            return false;
        if (p_take("<!DOCTYPE") && (!p_documentType() || !p_skipMisc()))
            return false;
        if (!p_take("<"))
            return false;
        const QByteArrayView rootName = p_name();
        if (rootName.compare(QByteArrayView("plist"), Qt::CaseInsensitive) != 0)
            return false;
        if (p_space()) {
            if (p_take("version")) {
                p_space();
                if (!p_take("="))
                    return false;
                p_space();
                if (!p_quoted(&version, false))
                    return false;
                p_space();
            }
        }
        if (!p_take(">") || !p_skipMisc() || !p_take("<") || p_peek('/') || p_peek('!') || p_peek('?'))
            return false;
        const QVariant value = p_value();
        if (!value.isValid() && failed)
            return false;
        if (!p_skipMisc() || !p_endTag(rootName) || !p_skipMisc() || at != end)
            return false;
        root = value;
        return true;
    }

private:
    const char* at;
    const char* const end;
    int depth = 0;
    bool failed = false;

    bool p_peek(char c) const { return at < end && *at == c; }

    bool p_take(const char* literal)
    {
        const qsizetype size = qsizetype(std::strlen(literal));
        if (end - at < size || std::memcmp(at, literal, size_t(size)) != 0)
            return false;
        at += size;
        return true;
    }

    // Blanks, tabs and line feeds; true when there was one.
    bool p_space()
    {
        const char* from = at;
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n'))
            ++at;
        return at != from;
    }

    // A comment after its "<!--": ASCII text without "--".
    bool p_comment()
    {
        while (at < end) {
            const unsigned char c = uchar(*at);
            if (c == '-' && end - at >= 2 && at[1] == '-') {
                if (end - at < 3 || at[2] != '>')
                    return false;
                at += 3;
                return true;
            }
            if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n'))
                return false;
            ++at;
        }
        return false;
    }

    // White space and comments.
    bool p_skipMisc()
    {
        for (;;) {
            p_space();
            if (!p_take("<!--"))
                return true;
            if (!p_comment())
                return false;
        }
    }

    // An ASCII name without a namespace prefix: a name holding ':' is left to
    // the stream reader, which knows which prefixes are declared (an element
    // of an undeclared prefix is an error there, not a value of no kind).
    QByteArrayView p_name()
    {
        const char* from = at;
        const auto nameStart = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
        if (at < end && nameStart(*at)) {
            ++at;
            while (at < end && (nameStart(*at) || (*at >= '0' && *at <= '9') || *at == '-' || *at == '.'))
                ++at;
        }
        return QByteArrayView(from, at - from);
    }

    // A quoted literal of printable ASCII; pubid: only the characters a
    // public identifier may hold.
    bool p_quoted(QString* text, bool pubid)
    {
        if (at >= end || (*at != '"' && *at != '\''))
            return false;
        const char quote = *at++;
        const char* from = at;
        while (at < end && *at != quote) {
            const unsigned char c = uchar(*at);
            if (c < 0x20 || c >= 0x7F || c == '<' || c == '&')
                return false;
            if (pubid && !std::isalnum(c) && !std::strchr(" -'()+,./:=?;!*#@$_%", c))
                return false;
            ++at;
        }
        if (at >= end)
            return false;
        if (text)
            *text = QString::fromLatin1(from, at - from);
        ++at;
        return true;
    }

    // The rest of a document type after "<!DOCTYPE": a name and an external
    // identifier, no internal subset.
    bool p_documentType()
    {
        if (!p_space() || p_name().isEmpty())
            return false;
        const bool spaced = p_space();
        if (spaced && p_take("PUBLIC")) {
            if (!p_space() || !p_quoted(nullptr, true) || !p_space() || !p_quoted(nullptr, false))
                return false;
        } else if (spaced && p_take("SYSTEM")) {
            if (!p_space() || !p_quoted(nullptr, false))
                return false;
        }
        p_space();
        return p_take(">");
    }

    // "</name>" for the element opened as name.
    bool p_endTag(QByteArrayView name)
    {
        if (!p_take("</"))
            return false;
        if (p_name() != name)
            return false;
        p_space();
        return p_take(">");
    }

    // The end of a start tag: true for "/>", false for ">" (failed when neither).
    bool p_startTagEnd()
    {
        p_space();
        if (p_take("/>"))
            return true;
        if (!p_take(">"))
            failed = true;
        return false;
    }

    // The value of the element whose "<" was taken.
    QVariant p_value()
    {
        if (++depth > ZNTXmlPlistParser::kMaxDepth) {
            failed = true;
            return QVariant();
        }
        const QByteArrayView name = p_name();
        const bool empty = p_startTagEnd();
        QVariant value;
        if (failed || name.isEmpty())
            failed = true;
        else if (name.compare(QByteArrayView("array"), Qt::CaseInsensitive) == 0)
            value = p_array(name, empty);
        else if (name.compare(QByteArrayView("dict"), Qt::CaseInsensitive) == 0)
            value = p_dictionary(name, empty);
        else
            value = p_singleValue(name, empty);
        --depth;
        return value;
    }

    // Between the children of a container: white space and comments, then
    // true for a child element ("<" taken), false at the container's end
    // tag (taken) or on failure.
    bool p_nextChild(QByteArrayView container)
    {
        if (!p_skipMisc()) {
            failed = true;
            return false;
        }
        if (p_peek('<') && at + 1 < end && at[1] != '/' && at[1] != '!' && at[1] != '?') {
            ++at;
            return true;
        }
        if (!p_endTag(container))
            failed = true;
        return false;
    }

    QVariant p_array(QByteArrayView name, bool empty)
    {
        QVariantList list;
        if (!empty) {
            while (p_nextChild(name)) {
                list.append(p_value());
                if (failed)
                    return QVariant();
            }
        }
        return failed ? QVariant() : QVariant(list);
    }

    QVariant p_dictionary(QByteArrayView name, bool empty)
    {
        Dictionary dict = Dictionary::create();
        if (!empty) {
            while (p_nextChild(name)) {
                const QByteArrayView keyName = p_name();
                if (keyName.compare(QByteArrayView("key"), Qt::CaseInsensitive) != 0 || p_startTagEnd() || failed) {
                    failed = true;
                    return QVariant();
                }
                const QString key = p_text(keyName);
                if (failed || key.isEmpty() || !p_nextChild(name)) {
                    failed = true; // a key without text or without a value
                    return QVariant();
                }
                const QVariant value = p_value();
                if (failed)
                    return QVariant();
                dict.setValue(key, value);
            }
        }
        return failed ? QVariant() : dict.toVariant();
    }

    // The text of a value element up to its end tag, comments passed over.
    QString p_text(QByteArrayView name)
    {
        QString text;
        QByteArray decoded; // used once a reference or a multi-byte character turns up
        bool plain = true;
        const char* from = at;
        for (;;) {
            if (at >= end) {
                failed = true;
                return QString();
            }
            const unsigned char c = uchar(*at);
            if (c == '<') {
                const QByteArrayView run(from, at - from);
                if (plain)
                    text += QLatin1String(run.data(), run.size());
                else
                    decoded += run;
                if (p_take("<!--")) {
                    if (!p_comment()) {
                        failed = true;
                        return QString();
                    }
                    from = at;
                    continue;
                }
                if (!p_endTag(name)) {
                    failed = true; // a child element, CDATA or an instruction
                    return QString();
                }
                break;
            }
            if (c == '&' || c >= 0x80) {
                if (plain) {
                    decoded = text.toUtf8();
                    plain = false;
                }
                if (c == '&') {
                    decoded += QByteArrayView(from, at - from);
                    if (!p_reference(&decoded)) {
                        failed = true;
                        return QString();
                    }
                    from = at;
                    continue;
                }
            } else if ((c < 0x20 && c != '\t' && c != '\n') || (c == '>' && at - from >= 2 && at[-1] == ']' && at[-2] == ']')) {
                failed = true; // a carriage return, a control character, "]]>"
                return QString();
            }
            ++at;
        }
        if (plain)
            return text;
        // A U+FEFF at the start of a text is a character of it (fromUtf8
        // would drop it as a byte order mark); a character cut at the end
        // is no character (U+FFFD), as for fromUtf8.
        QStringDecoder toText(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        text = toText.decode(decoded);
        for (const QChar ch : std::as_const(text)) {
            const char16_t u = ch.unicode();
            if (u == 0xFFFD || u == 0xFFFE || u == 0xFFFF || (u >= 0x80 && u <= 0x9F)) {
                failed = true; // not UTF-8, a control, or not a character XML carries
                return QString();
            }
        }
        return text;
    }

    // A predefined or numeric reference at "&", appended as UTF-8.
    bool p_reference(QByteArray* out)
    {
        const char* semicolon = static_cast<const char*>(std::memchr(at, ';', size_t(std::min<qsizetype>(end - at, 12))));
        if (!semicolon)
            return false;
        const QByteArrayView name(at + 1, semicolon - at - 1);
        at = semicolon + 1;
        static const std::pair<const char*, char> predefined[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entity, c] : predefined) {
            if (name == QByteArrayView(entity)) {
                out->append(c);
                return true;
            }
        }
        if (name.size() < 2 || name.at(0) != '#')
            return false;
        const bool hex = name.at(1) == 'x';
        const QByteArrayView digits = name.sliced(hex ? 2 : 1);
        if (digits.isEmpty())
            return false;
        uint code = 0;
        for (const char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            if (v < 0 || code > 0x10FFFF)
                return false;
            code = code * (hex ? 16 : 10) + uint(v);
        }
        const bool character = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
                            || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!character)
            return false;
        // Written out here: fromUcs4 would take a U+FEFF for a byte order mark and drop it.
        const auto units = QChar::fromUcs4(char32_t(code));
        out->append(QStringView(units).toUtf8());
        return true;
    }

    QVariant p_singleValue(QByteArrayView name, bool empty)
    {
        const QString text = empty ? QString() : p_text(name);
        if (failed)
            return QVariant();
        const bool hasChild = !text.isEmpty();
        const auto is = [&](const char* kind) { return name.compare(QByteArrayView(kind), Qt::CaseInsensitive) == 0; };
        if (is("string"))
            return text;
        if (is("integer"))
            return hasChild ? readInteger(text) : qint64(0);
        if (is("real"))
            return hasChild ? readReal(text) : 0.0;
        if (is("true"))
            return true;
        if (is("false"))
            return false;
        if (is("date"))
            return hasChild ? readDate(text) : QVariant();
        if (is("data"))
            return hasChild ? QVariant(QByteArray::fromBase64(text.toLatin1())) : QVariant();
        return QVariant();
    }
};

// ---- writing ----

void appendEscaped(QString& out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\r': out += QLatin1String("&#13;"); break; // survives end-of-line normalisation
        case '\t':
        case '\n':
            out += c;
            break;
        default:
            // XML 1.0 cannot carry the other control characters at all.
            if (u >= 0x20 && u != 0xFFFE && u != 0xFFFF)
                out += c;
        }
    }
}

QString realText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("nan");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (x == 0 && std::signbit(x))
        return QStringLiteral("-0.0"); // the shortest form would lose the sign
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

QString dateText(const QDateTime& dt)
{
    // The date's own wall-clock fields; "Z" is a marker, not a conversion.
    return dt.date().toString(Qt::ISODate) + QLatin1Char('T')
        + dt.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('Z');
}

QString base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QString out;
    out.reserve(encoded.size() + encoded.size() / 76 + 1);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        if (i > 0)
            out += QLatin1Char('\n');
        out += QLatin1String(encoded.constData() + i, std::min<qsizetype>(76, encoded.size() - i));
    }
    return out;
}

class PlistWriter {
public:
    QString out;
    // When set, what is written goes on into these bytes as UTF-8 a piece
    // at a time, out holding only the latest piece: a list of a hundred
    // thousand entries then never stands whole as text beside its bytes.
    QByteArray* utf8 = nullptr;

    void p_flush(const QVariant& root, const QString& version)
    {
        out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"");
        appendEscaped(out, version);
        out += QLatin1String("\">\n");
        p_flushValue(root, QString(), 0);
        out += QLatin1String("</plist>\n");
        if (utf8) {
            *utf8 += out.toUtf8();
            out.clear();
        }
    }

    // A dictionary root of rest's entries and, under listKey, a list given
    // an item at a time, each piece of the document handed to sink as it
    // is made: the list never stands whole, as values or as text. False
    // when sink refuses a piece (nothing more is made).
    bool p_flushStreamed(const Dictionary& rest, const QString& listKey, qsizetype count,
                         const std::function<QVariant(qsizetype)>& itemAt,
                         const std::function<bool(const QByteArray&)>& sink)
    {
        QByteArray bytes;
        utf8 = &bytes;
        const auto handOn = [&](bool all) {
            if (all) {
                bytes += out.toUtf8();
                mPassed += out.size();
                out.clear();
            }
            if (bytes.isEmpty() || (!all && bytes.size() < kPiece))
                return true;
            const bool taken = sink(bytes);
            bytes.clear();
            return taken;
        };
        out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n");
        for (const auto& [entryKey, value] : rest) {
            const QString text = entryKey.toString();
            if (!text.isEmpty() && text != listKey)
                p_flushValue(value, text, 1);
        }
        key(listKey, 1);
        indent(1);
        const qsizetype mark = written();
        out += QLatin1String("<array>\n");
        const qsizetype afterOpen = written();
        for (qsizetype i = 0; i < count; ++i) {
            p_flushValueThenPassOn(itemAt(i), QString(), 2);
            if (!handOn(false))
                return false;
        }
        if (written() == afterOpen) {
            backTo(mark);
            out += QLatin1String("<array/>\n");
        } else {
            indent(1);
            out += QLatin1String("</array>\n");
        }
        out += QLatin1String("</dict>\n</plist>\n");
        return handOn(true);
    }

private:
    static constexpr qsizetype kPiece = 64 * 1024;
    qsizetype mPassed = 0;                           // the characters gone on into utf8

    // The place in the whole text written so far.
    qsizetype written() const { return mPassed + out.size(); }
    // Back to a place of the whole text; never before what went on (a
    // place is only gone back to when nothing was written after it).
    void backTo(qsizetype place) { out.truncate(place - mPassed); }
    // A value of a dictionary or an array, then a large piece on as bytes,
    // only after a value that wrote something: none of the dictionaries
    // and arrays around it is empty then, and none goes back before it.
    void p_flushValueThenPassOn(const QVariant& v, const QString& k, int level)
    {
        const qsizetype before = written();
        p_flushValue(v, k, level);
        if (!utf8 || written() == before || out.size() < kPiece)
            return;
        *utf8 += out.toUtf8();
        mPassed += out.size();
        out.clear();
    }

    void indent(int level)
    {
        out += QString(level, QLatin1Char('\t'));
    }

    void key(const QString& k, int level)
    {
        if (k.isEmpty())
            return;
        indent(level);
        out += QLatin1String("<key>");
        appendEscaped(out, k);
        out += QLatin1String("</key>\n");
    }

    void element(const QString& k, int level, QLatin1String tag, const QString& content)
    {
        key(k, level);
        indent(level);
        out += QLatin1Char('<') + tag + QLatin1Char('>');
        appendEscaped(out, content);
        out += QLatin1String("</") + tag + QLatin1String(">\n");
    }

    void p_flushValue(const QVariant& v, const QString& k, int level)
    {
        const int id = v.metaType().id();
        if (!v.isValid())
            return;
        if (v.metaType() == QMetaType::fromType<Dictionary>()) {
            p_flushDictionary(v.value<Dictionary>(), k, level);
            return;
        }
        if (variantIsPicture(v)) {
            if (const auto png = pngOfPicture(v))
                p_flushSingleValue(*png, k, level);
            return;
        }
        if (id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QDateTime
            || id == QMetaType::QDate || variantIsNumber(v) || id == QMetaType::Bool) {
            p_flushSingleValue(v, k, level);
            return;
        }
        if (v.canView<QSequentialIterable>()) {
            p_flushArray(v.value<QSequentialIterable>(), k, level);
            return;
        }
        // Any other object or kind: not even its key is written.
    }

    static QLatin1String p_valueTypeToXmlTag(const QVariant& v)
    {
        const int id = v.metaType().id();
        if (variantIsInteger(v))
            return QLatin1String("integer");
        switch (id) {
        case QMetaType::QString: return QLatin1String("string");
        case QMetaType::Double:
        case QMetaType::Float: return QLatin1String("real");
        case QMetaType::QDateTime:
        case QMetaType::QDate: return QLatin1String("date");
        case QMetaType::Bool: return v.toBool() ? QLatin1String("true") : QLatin1String("false");
        case QMetaType::QByteArray: return QLatin1String("data");
        default: return QLatin1String();
        }
    }

    void p_flushSingleValue(const QVariant& v, const QString& k, int level)
    {
        const QLatin1String tag = p_valueTypeToXmlTag(v);
        if (tag.isEmpty())
            return;
        const int id = v.metaType().id();
        if (id == QMetaType::Bool) {
            key(k, level);
            indent(level);
            out += QLatin1Char('<') + tag + QLatin1String("/>\n");
        } else if (id == QMetaType::QString) {
            element(k, level, tag, v.toString());
        } else if (variantIsInteger(v)) {
            element(k, level, tag, id == QMetaType::ULongLong ? QString::number(v.toULongLong())
                                                              : QString::number(v.toLongLong()));
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            element(k, level, tag, realText(v.toDouble()));
        } else if (id == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // A local time in a daylight-saving gap is not valid in Qt but
            // still has its fields: those are what the file holds.
            if (!dt.date().isValid() || !dt.time().isValid())
                return; // no date to write: like none, not even the key
            element(k, level, tag, dateText(dt));
        } else if (id == QMetaType::QDate) {
            if (!v.toDate().isValid())
                return;
            element(k, level, tag, dateText(v.toDate().startOfDay()));
        } else if (id == QMetaType::QByteArray) {
            // Empty data reads as no value (as an empty date does): written,
            // it would be there in one save and gone in the next.
            if (v.toByteArray().isEmpty())
                return;
            element(k, level, tag, base64Lines(v.toByteArray()));
        }
    }

    void p_flushDictionary(const Dictionary& d, const QString& k, int level)
    {
        if (d.isNull())
            return;
        key(k, level);
        indent(level);
        const qsizetype mark = written();
        out += QLatin1String("<dict>\n");
        const qsizetype afterOpen = written();
        for (const auto& [entryKey, value] : d) {
            const QString text = entryKey.toString();
            // An empty key has no form of its own in a property list.
            if (!text.isEmpty())
                p_flushValueThenPassOn(value, text, level + 1);
        }
        // Entries of no written form leave an empty dictionary, written as
        // one (so that it reads and writes back the same).
        if (written() == afterOpen) {
            backTo(mark);
            out += QLatin1String("<dict/>\n");
            return;
        }
        indent(level);
        out += QLatin1String("</dict>\n");
    }

    void p_flushArray(const QSequentialIterable& items, const QString& k, int level)
    {
        key(k, level);
        indent(level);
        const qsizetype mark = written();
        out += QLatin1String("<array>\n");
        const qsizetype afterOpen = written();
        for (const QVariant& item : items)
            p_flushValueThenPassOn(item, QString(), level + 1);
        if (written() == afterOpen) {
            backTo(mark);
            out += QLatin1String("<array/>\n");
            return;
        }
        indent(level);
        out += QLatin1String("</array>\n");
    }
};

} // namespace

ZNTXmlPlistParser::ZNTXmlPlistParser()
    : mData(Dictionary::create().toVariant()), mVersion(QStringLiteral("1.0"))
{
}

ZNTXmlPlistParser::ZNTXmlPlistParser(const FolderItem& file)
{
    // Taken before the file is read: a save that ends meanwhile is seen either way.
    const SettingsWriter::Pending pending = SettingsWriter::pendingFor(file);
    p_readFile(file);
    if (pending.isEmpty())
        return;
    const QVariant seen = pending.appliedTo({libraryError != statusNumber(Status::NoInput), isValid() ? mData : QVariant()});
    if (!isWritableRoot(seen))
        return;
    mData = seen;
    libraryError = 0;
    if (mVersion.isEmpty())
        mVersion = QStringLiteral("1.0");
    mSourceFile = file;
}

ZNTXmlPlistParser ZNTXmlPlistParser::fromStoredFile(const FolderItem& file)
{
    ZNTXmlPlistParser reader{Unread{}};
    reader.p_readFile(file);
    return reader;
}

void ZNTXmlPlistParser::p_readFile(const FolderItem& file)
{
    if (file.isNull() || !file.isFile()) {
        setError(Status::NoInput);
        return;
    }
    QFile in(file.path());
    if (in.size() > kMaxFileSize) {
        libraryError = QXmlStreamReader::CustomError;
        errorLocalizedDisplay(QStringLiteral("\"%1\" is larger than %2 bytes.").arg(file.name()).arg(kMaxFileSize));
        return;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        setError(Status::NotAPropertyList);
        return;
    }
    p_parse(in.readAll());
    if (isValid())
        mSourceFile = file;
}

ZNTXmlPlistParser::ZNTXmlPlistParser(const QString& text)
{
    if (text.isEmpty()) {
        setError(Status::NoInput);
        return;
    }
    // The text is already decoded: drop an encoding declaration that would
    // contradict its UTF-8 form.
    QByteArray bytes = text.toUtf8();
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        if (end > 0)
            bytes.replace(0, end + 2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    }
    p_parse(bytes);
}

ZNTXmlPlistParser ZNTXmlPlistParser::fromBytes(const QByteArray& bytes)
{
    ZNTXmlPlistParser parser;
    parser.mData = QVariant();
    parser.mVersion.clear();
    if (bytes.isEmpty()) {
        parser.setError(Status::NoInput);
        return parser;
    }
    parser.p_parse(bytes);
    return parser;
}

void ZNTXmlPlistParser::p_parse(const QByteArray& bytes)
{
    Utf8PlistReader plain(bytes);
    if (plain.read()) {
        mVersion = plain.version;
        mData = plain.root;
        return;
    }
    p_streamParse(bytes);
}

ZNTXmlPlistParser ZNTXmlPlistParser::testOnlyStreamRead(const QByteArray& bytes)
{
    ZNTXmlPlistParser parser{Unread{}};
    parser.p_streamParse(bytes);
    return parser;
}

void ZNTXmlPlistParser::p_streamParse(const QByteArray& bytes)
{
    PlistReader reader(bytes);
    reader.p_parse();
    mVersion = reader.version;
    if (reader.status != 0) {
        libraryError = reader.status;
        if (reader.status != statusNumber(Status::NotAPropertyList))
            errorLocalizedDisplay(reader.status == statusNumber(Status::BadKey) ? QString() : reader.message);
        return;
    }
    mData = reader.root;
}

bool ZNTXmlPlistParser::isValid() const
{
    return mData.isValid();
}

bool ZNTXmlPlistParser::isWritableRoot(const QVariant& value)
{
    if (!value.isValid())
        return false;
    const int id = value.metaType().id();
    if (value.metaType() == QMetaType::fromType<Dictionary>())
        return !value.value<Dictionary>().isNull();
    if (id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QDateTime
        || id == QMetaType::QDate || id == QMetaType::Bool || variantIsNumber(value))
        return true;
    if (variantIsPicture(value) || value.metaType() == QMetaType::fromType<ZNTObjectRef>())
        return false;
    return value.canView<QSequentialIterable>() && id != QMetaType::QVariantMap && id != QMetaType::QVariantHash;
}

void ZNTXmlPlistParser::setData(const QVariant& value)
{
    if (isWritableRoot(value))
        mData = value;
}

FolderItem ZNTXmlPlistParser::targetFileFor(const FolderItem& file)
{
    if (file.isNull() || file.name().contains(QLatin1String(".plist"), Qt::CaseInsensitive))
        return file;
    return FolderItem(file.path() + QLatin1String(".plist"));
}

bool ZNTXmlPlistParser::write() const
{
    if (mSourceFile.isNull())
        return false;
    return write(mSourceFile);
}

bool ZNTXmlPlistParser::write(const FolderItem& file, QString* error) const
{
    if (!isValid() || file.isNull())
        return false;
    return zntSaveFile(targetFileFor(file), toBytes(), error);
}

QString ZNTXmlPlistParser::toString() const
{
    PlistWriter writer;
    writer.p_flush(mData, mVersion);
    return writer.out;
}

bool ZNTXmlPlistParser::streamDictionaryWithList(const Dictionary& rest, const QString& listKey, qsizetype count,
                                                 const std::function<QVariant(qsizetype)>& itemAt,
                                                 const std::function<bool(const QByteArray&)>& sink)
{
    PlistWriter writer;
    return writer.p_flushStreamed(rest, listKey, count, itemAt, sink);
}

QByteArray ZNTXmlPlistParser::toBytes() const
{
    QByteArray bytes;
    PlistWriter writer;
    writer.utf8 = &bytes;
    writer.p_flush(mData, mVersion);
    return bytes;
}

} // namespace ZNTCoreLib
