/*
 * Turns status codes, methods, dates and socket error codes into text, and reads methods and dates
 * back. Names and phrases come from constant tables scanned from the front, and no state is kept
 * between calls. A date is read by cutting it at blanks and letting the number of tokens choose
 * one of three readers, which share the small field parsers. Those report a bad field as -1, 0 or
 * false, and the readers turn it into an invalid QDateTime. Dates are written in the first of the
 * three forms only.
 */
#include "http/HTTP.h"

#include "http/TextScan.h"

#include <QDate>
#include <QList>
#include <QTime>
#include <QTimeZone>

namespace HTTP {

namespace {

struct Phrase {
    qint64 code;
    const char* text;
};

// The first entry with a matching code wins, so a code belongs here once; the order has no other
// effect.
constexpr Phrase kPhrases[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {306, "Switch Proxy"}, {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
    {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {407, "Proxy Authentication Required"},
    {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"},
    {412, "Precondition Failed"}, {413, "Request Entity Too Large"}, {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"}, {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"}, {418, "I'm a teapot"}, {420, "Enhance Your Calm"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
    {425, "Unordered Collection"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
    {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"}, {444, "No Response"},
    {449, "Retry With"}, {450, "Blocked By Windows Parental Controls"},
    {451, "Unavailable For Legal Reasons"}, {494, "Request Header Too Large"}, {495, "Cert Error"},
    {496, "No Cert"}, {497, "HTTP to HTTPS"}, {499, "Client Closed Request"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {509, "Bandwidth Limit Exceeded"}, {510, "Not Extended"}, {511, "Network Authentication Required"},
};

// In the order names are tried; DELETE is tested third although its value is 4.
constexpr std::pair<const char*, RequestMethod> kMethodNames[] = {
    {"GET", RequestMethod::GET}, {"HEAD", RequestMethod::HEAD}, {"DELETE", RequestMethod::DELETE},
    {"POST", RequestMethod::POST}, {"PUT", RequestMethod::PUT}, {"TRACE", RequestMethod::TRACE},
    {"OPTIONS", RequestMethod::OPTIONS}, {"PATCH", RequestMethod::PATCH},
    {"CONNECT", RequestMethod::CONNECT},
};

constexpr const char* kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}; // Qt's 1..7
constexpr const char* kLongDayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                         "Friday", "Saturday", "Sunday"};
// Used both ways: monthOf() returns the index plus one, and dateString() takes one off the month
// again.
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QByteArray twoDigits(int value)
{
    // Pads but does not cut: 6 gives "06", 49 stays "49".
    return QByteArray::number(value).rightJustified(2, '0');
}

// Letter case is ignored. Full names are accepted only with allowLong, which just the RFC 850
// reader sets.
bool isDayName(QByteArrayView token, bool allowLong)
{
    for (int i = 0; i < 7; ++i) {
        if (TextScan::equalsIgnoringCase(token, kDayNames[i]))
            return true;
        if (allowLong && TextScan::equalsIgnoringCase(token, kLongDayNames[i]))
            return true;
    }
    return false;
}

// Returns 1 to 12, or 0 for no month, which callers must test before building a date.
int monthOf(QByteArrayView token)
{
    for (int i = 0; i < 12; ++i) {
        if (TextScan::equalsIgnoringCase(token, kMonthNames[i]))
            return i + 1;
    }
    return 0;
}

// A number of 1 to maxDigits digits; -1 otherwise.
int smallNumber(QByteArrayView token, int minDigits, int maxDigits)
{
    // The length is checked before the conversion; callers ask for at most four digits, so the
    // result fits an int easily.
    if (token.size() < minDigits || token.size() > maxDigits || !TextScan::isDigits(token))
        return -1;
    return int(TextScan::leadingInteger(token));
}

// "hh:mm:ss", two digits each.
bool readTime(QByteArrayView token, QTime* time)
{
    // split() keeps empty parts, so "08::37" also has three and is refused by the two-digit
    // minimum instead.
    const QList<QByteArray> parts = token.toByteArray().split(':');
    if (parts.size() != 3)
        return false;
    // A bad field arrives as -1 and is refused at the end, so *time may hold an invalid time when
    // this returns false.
    const int h = smallNumber(parts[0], 2, 2);
    const int m = smallNumber(parts[1], 2, 2);
    int s = smallNumber(parts[2], 2, 2);
    if (s == 60)
        s = 59; // a leap second reads as the last ordinary one
    *time = QTime(h, m, s);
    return h >= 0 && m >= 0 && s >= 0 && time->isValid();
}

// The zone as seconds east of GMT.
bool readZone(QByteArrayView token, int* seconds)
{
    // All four names mean offset zero, in any letter case.
    for (const char* name : {"GMT", "UT", "UTC", "Z"}) {
        if (TextScan::equalsIgnoringCase(token, name)) {
            *seconds = 0;
            return true;
        }
    }
    // The size test must come first, since the indexing and sliced() calls rely on five
    // characters. "+0130" gives 5400 seconds and "-0500" gives -18000.
    if (token.size() != 5 || (token[0] != '+' && token[0] != '-'))
        return false;
    const int hours = smallNumber(token.sliced(1, 2), 2, 2);
    const int minutes = smallNumber(token.sliced(3, 2), 2, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return false;
    *seconds = (hours * 3600 + minutes * 60) * (token[0] == '-' ? -1 : 1);
    return true;
}

// Two-digit years: the year of the current century, or of the one before when
// that would lie more than 50 years in the future.
int fullYear(int twoDigitYear)
{
    const int now = QDate::currentDate().year();
    // In 2030, "94" first gives 2094, which is past 2080, and so becomes 1994; "75" gives 2075 and
    // stays. The result thus depends on the day the text is read.
    int year = now - now % 100 + twoDigitYear;
    if (year > now + 50)
        year -= 100;
    return year;
}

QDateTime makeDate(int year, int month, int day, const QTime& time, int zoneSeconds)
{
    // Days that do not exist, such as 31 February, are caught here: the field parsers check only
    // the number of digits.
    const QDate date(year, month, day);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    if (zoneSeconds == 0)
        return QDateTime(date, time, QTimeZone::utc());
    // The date and time stay as written and carry their offset; dateString() converts to UTC when
    // it writes them.
    return QDateTime(date, time, QTimeZone(zoneSeconds));
}

// Empty pieces are dropped so that a run of blanks counts as one. The asctime form needs this: it
// pads a one-digit day with a second blank ("Nov  6") and must still give five tokens.
QList<QByteArray> blankSeparated(QByteArrayView text)
{
    QList<QByteArray> tokens;
    for (const QByteArray& piece : text.toByteArray().split(' ')) {
        if (!piece.isEmpty())
            tokens.append(piece);
    }
    return tokens;
}

// The weekday must be a known name, but it is not compared with the date. endsWith(',') also makes
// sure there is a character for chopped(1) to remove.
QDateTime readRfc1123(const QList<QByteArray>& t)
{
    // Sun, 06 Nov 1994 08:49:37 GMT
    if (t.size() != 6 || !t[0].endsWith(',') || !isDayName(t[0].chopped(1), false))
        return QDateTime();
    const int day = smallNumber(t[1], 1, 2);
    const int month = monthOf(t[2]);
    const int year = smallNumber(t[3], 4, 4);
    QTime time;
    int zone = 0;
    if (day < 0 || month == 0 || year < 0 || !readTime(t[4], &time) || !readZone(t[5], &zone))
        return QDateTime();
    return makeDate(year, month, day, time, zone);
}

// The date is a single token here, joined by hyphens, which is why this form has four tokens and
// the RFC 1123 one six.
QDateTime readRfc850(const QList<QByteArray>& t)
{
    // Sunday, 06-Nov-94 08:49:37 GMT
    if (t.size() != 4 || !t[0].endsWith(',') || !isDayName(t[0].chopped(1), true))
        return QDateTime();
    const QList<QByteArray> d = t[1].split('-');
    if (d.size() != 3)
        return QDateTime();
    const int day = smallNumber(d[0], 1, 2);
    const int month = monthOf(d[1]);
    // Exactly two digits go through fullYear(); otherwise exactly four are taken as they are.
    // Three digits fit neither and leave -1, refused below.
    int year = smallNumber(d[2], 2, 2);
    if (year >= 0)
        year = fullYear(year);
    else
        year = smallNumber(d[2], 4, 4); // some clients write the full year here
    QTime time;
    int zone = 0;
    if (day < 0 || month == 0 || year < 0 || !readTime(t[2], &time) || !readZone(t[3], &zone))
        return QDateTime();
    return makeDate(year, month, day, time, zone);
}

// This form has no comma after the weekday and names no zone, so the time is taken as GMT (offset
// 0).
QDateTime readAsctime(const QList<QByteArray>& t)
{
    // Sun Nov  6 08:49:37 1994
    if (t.size() != 5 || !isDayName(t[0], false))
        return QDateTime();
    const int month = monthOf(t[1]);
    const int day = smallNumber(t[2], 1, 2);
    const int year = smallNumber(t[4], 4, 4);
    QTime time;
    if (day < 0 || month == 0 || year < 0 || !readTime(t[3], &time))
        return QDateTime();
    return makeDate(year, month, day, time, 0);
}

} // namespace

// An unknown code still gets a phrase, so replyString() can build a full line for any number.
QByteArray codeToMessage(qint64 code)
{
    for (const Phrase& p : kPhrases) {
        if (p.code == code)
            return QByteArray(p.text);
    }
    return QByteArrayLiteral("Unknown Status Code");
}

QByteArray replyString(qint64 code)
{
    // For 404 this gives "HTTP/1.1 404 Not Found", with no line end; the caller has to add it.
    return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(code) + ' ' + codeToMessage(code);
}

RequestMethod method(QByteArrayView name)
{
    // Method names are case-sensitive (RFC 9110, 9.1): "get" is no GET.
    for (const auto& [text, value] : kMethodNames) {
        if (name == QByteArrayView(text))
            return value;
    }
    return RequestMethod::InvalidMethod;
}

// The reverse of method(), from the same table. A value without an entry, such as InvalidMethod,
// gives an empty array.
QByteArray methodName(RequestMethod m)
{
    for (const auto& [text, value] : kMethodNames) {
        if (value == m)
            return QByteArray(text);
    }
    return QByteArray();
}

QByteArray dateString(const QDateTime& date)
{
    // An invalid date gives an empty array, so callers can test for that instead of sending a
    // broken header value.
    if (!date.isValid())
        return QByteArray();
    // The text always ends in "GMT", so the fields must be taken from the UTC time, whatever zone
    // the date carries.
    const QDateTime gmt = date.toUTC();
    const QDate d = gmt.date();
    const QTime t = gmt.time();
    QByteArray out;
    // The length of "Sun, 06 Nov 1994 08:49:37 GMT".
    out.reserve(29);
    // dayOfWeek() counts from 1 for Monday and the table from 0. Fixed English names are used
    // because the header format does not follow the locale.
    out += kDayNames[d.dayOfWeek() - 1];
    out += ", ";
    out += twoDigits(d.day());
    out += ' ';
    out += kMonthNames[d.month() - 1];
    out += ' ';
    out += QByteArray::number(d.year()).rightJustified(4, '0');
    out += ' ';
    out += twoDigits(t.hour()) + ':' + twoDigits(t.minute()) + ':' + twoDigits(t.second());
    out += " GMT";
    return out;
}

QDateTime dateString(QByteArrayView text)
{
    const QByteArray trimmed = text.toByteArray().trimmed();
    // Blanks around the text are forgiven, but a line break or NUL inside it refuses the whole
    // value.
    if (trimmed.isEmpty() || TextScan::hasLineBreakOrNul(trimmed))
        return QDateTime();
    const QList<QByteArray> tokens = blankSeparated(trimmed);
    // The three forms differ in their token count, so the count alone selects the reader, which
    // then checks each field. Any other count gives an invalid date.
    if (tokens.size() == 6)
        return readRfc1123(tokens);
    if (tokens.size() == 4)
        return readRfc850(tokens);
    if (tokens.size() == 5)
        return readAsctime(tokens);
    return QDateTime();
}

QByteArray formatSocketError(qint64 code)
{
    // Kept for every code without a case below. Code 105 gives "socket error 105: That port number
    // is already in use."
    const char* suffix = ": System error code.";
    switch (code) {
    case 100: suffix = ": Could not create a socket!"; break;
    case 102: suffix = ": Disconnected."; break;
    case 103: suffix = ": Connection timed out."; break;
    case 105: suffix = ": That port number is already in use."; break;
    case 106: suffix = ": Socket is not ready for that command."; break;
    case 107: suffix = ": Could not bind to port."; break;
    case 108: suffix = ": Out of memory."; break;
    default: break;
    }
    return QByteArrayLiteral("socket error ") + QByteArray::number(code) + suffix;
}

} // namespace HTTP
