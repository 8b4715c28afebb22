#include "core/JsonItem.h"

#include "core/JsonScanner.h"
#include "core/JsonTexts.h"
#include "core/JsonTreeBuilder.h"
#include "core/Variant.h"
#include "core/ZNTObject.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// The JSON parser stays inside this source: its headers are large. Its
// SSE2 string scanning is left off: that of this version takes the control
// characters 0x1A-0x1F for plain text, so that the parser would accept them
// raw inside a text and the writer would write them unescaped.
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using JsonTexts::NameCache;

// Feeds the full parser's events to the tree builder, refusing what the
// builder or the encoding rules refuse.
class ParserEvents {
public:
    enum class Refusal { None, TooDeep, LoneSurrogate, NumberTooBig };

    // mayHoldSurrogate: the input has a "\uD" escape, which may stand for
    // half a surrogate pair; without one no text needs that check.
    ParserEvents(JsonTreeBuilder& builder, bool mayHoldSurrogate) : mBuilder(builder), mCheckSurrogates(mayHoldSurrogate) {}

    bool Null() { mBuilder.null(); return true; }
    bool Bool(bool b) { mBuilder.boolean(b); return true; }
    // Numbers come as their text (the parser's own conversion to double
    // is not exact for every one), and become values as the quick
    // scanner's do.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        if (mBuilder.number(text, qsizetype(length)))
            return true;
        mRefusal = Refusal::NumberTooBig;
        return false;
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (!p_wellFormed(text, length))
            return false;
        mBuilder.text(text, qsizetype(length));
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (!p_wellFormed(text, length))
            return false;
        mBuilder.key(QByteArrayView(text, qsizetype(length)));
        return true;
    }
    bool StartObject() { return p_opened(mBuilder.startObject()); }
    bool EndObject(rapidjson::SizeType) { mBuilder.endObject(); return true; }
    bool StartArray() { return p_opened(mBuilder.startArray()); }
    bool EndArray(rapidjson::SizeType) { mBuilder.endArray(); return true; }

    Refusal refusal() const { return mRefusal; }

private:
    bool p_opened(bool opened)
    {
        if (!opened)
            mRefusal = Refusal::TooDeep;
        return opened;
    }

    // An escaped low surrogate without its high half passes the parser as
    // the three bytes ED B0..BF xx, which is no UTF-8.
    bool p_wellFormed(const char* text, rapidjson::SizeType length)
    {
        if (!mCheckSurrogates)
            return true;
        const char* end = text + length;
        for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, 0xED, size_t(end - at))));) {
            if (at + 1 < end && uchar(at[1]) >= 0xA0) {
                mRefusal = Refusal::LoneSurrogate;
                return false;
            }
            ++at;
        }
        return true;
    }

    JsonTreeBuilder& mBuilder;
    const bool mCheckSurrogates;
    Refusal mRefusal = Refusal::None;
};

// The offset of the first byte that does not belong to well-formed UTF-8
// (RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF), or -1.
// Checked once over the whole input, ASCII eight bytes at a time, so that
// the parser need not check text byte by byte.
qsizetype firstInvalidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + length > n || p[i + 1] < low || p[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        }
        i += length;
    }
    return -1;
}

// Whether the input has a "\\uD" escape (any letter case): only such an
// escape can stand for half a surrogate pair.
bool mayEscapeSurrogate(const QByteArray& bytes)
{
    const char* at = bytes.constData();
    const char* end = at + bytes.size();
    while ((at = static_cast<const char*>(std::memchr(at, '\\', size_t(end - at))))) {
        if (end - at >= 3 && at[1] == 'u' && (at[2] == 'D' || at[2] == 'd'))
            return true;
        at = std::min(at + 2, end); // past the escaped character, which may be a backslash
    }
    return false;
}

constexpr size_t kKeptScratchBytes = 1024 * 1024;

JsonItem::Kind kindOfScalar(const QVariant& value)
{
    if (!value.isValid())
        return JsonItem::Kind::Null;
    if (value.metaType().id() == QMetaType::Bool)
        return JsonItem::Kind::Boolean;
    if (variantIsNumber(value))
        return JsonItem::Kind::Number;
    return JsonItem::Kind::Text;
}

bool isList(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QVariantList;
}

bool isDictionary(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Dictionary>();
}

template <class Writer>
void writeText(Writer& writer, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()), true);
}

// Writes a value with an explicit stack, as deep as kMaxDepth.
template <class Writer>
void writeValue(Writer& writer, const QVariant& root)
{
    struct Frame {
        QVariant container;  // keeps the list or dictionary alive while it is walked
        bool object = false;
        qsizetype next = 0;
    };
    QList<Frame> open;

    const auto writeScalar = [&writer](const QVariant& value) {
        switch (value.metaType().id()) {
        case QMetaType::UnknownType:
            writer.Null();
            return;
        case QMetaType::Bool:
            writer.Bool(value.toBool());
            return;
        case QMetaType::Double:
        case QMetaType::Float: {
            // The shortest form that reads back exactly, as every number
            // the program writes (the parser's own writer is not shortest).
            const double d = value.toDouble();
            if (!std::isfinite(d)) {
                writer.Null();
                return;
            }
            const QByteArray text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
            writer.RawValue(text.constData(), rapidjson::SizeType(text.size()), rapidjson::kNumberType);
            return;
        }
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            writer.Uint64(value.toULongLong());
            return;
        default:
            break;
        }
        if (variantIsInteger(value)) {
            writer.Int64(value.toLongLong());
            return;
        }
        if (const auto object = variantObject<ZNTCoreLib::ZNTObject>(value)) {
            writeText(writer, object->objectDescription());
            return;
        }
        writeText(writer, value.toString());
    };

    // Opens a container (true) or writes a scalar (false).
    const auto begin = [&](const QVariant& value) {
        if (isDictionary(value) || isList(value)) {
            if (open.size() >= JsonItem::kMaxDepth) {
                writer.Null();
                return;
            }
            const bool object = isDictionary(value);
            if (object)
                writer.StartObject();
            else
                writer.StartArray();
            open.append(Frame{value, object, 0});
            return;
        }
        writeScalar(value);
    };

    begin(root);
    while (!open.isEmpty()) {
        Frame& top = open.last();
        if (top.object) {
            const Dictionary members = Dictionary::fromVariant(top.container);
            if (top.next >= members.count()) {
                writer.EndObject();
                open.removeLast();
                continue;
            }
            const Dictionary::Entry& entry = members.at(top.next++);
            writeText(writer, entry.first.toString());
            begin(entry.second); // may append to open: top is not used after this
        } else {
            const QVariantList& elements = *static_cast<const QVariantList*>(top.container.constData());
            if (top.next >= elements.size()) {
                writer.EndArray();
                open.removeLast();
                continue;
            }
            const QVariant element = elements.at(top.next++);
            begin(element);
        }
    }
}

} // namespace

JsonItem::JsonItem(const JsonItem& other)
    : mKind(other.mKind), mValue(other.mValue), mShared(true)
{
    other.mShared = true;
}

JsonItem& JsonItem::operator=(const JsonItem& other)
{
    mKind = other.mKind;
    mValue = other.mValue;
    mShared = true;
    other.mShared = true;
    return *this;
}

JsonItem::JsonItem(JsonItem&& other) noexcept
    : mKind(std::exchange(other.mKind, Kind::None)), mValue(std::move(other.mValue)),
      mShared(std::exchange(other.mShared, false))
{
}

JsonItem& JsonItem::operator=(JsonItem&& other) noexcept
{
    mKind = std::exchange(other.mKind, Kind::None);
    mValue = std::move(other.mValue);
    mShared = std::exchange(other.mShared, false);
    return *this;
}

QVariant JsonItem::takeTree() &&
{
    mKind = Kind::None;
    mShared = false;
    return std::move(mValue);
}

JsonItem JsonItem::null()
{
    JsonItem item;
    item.mKind = Kind::Null;
    return item;
}

JsonItem JsonItem::object()
{
    return fromVariant(Dictionary::create().toVariant());
}

JsonItem JsonItem::array()
{
    return fromVariant(QVariantList());
}

JsonItem JsonItem::fromVariant(const QVariant& value)
{
    JsonItem item;
    item.mValue = value;
    item.mShared = true; // the caller may hold the same containers
    if (isDictionary(value))
        item.mKind = value.value<Dictionary>().isNull() ? Kind::Null : Kind::Object;
    else if (isList(value))
        item.mKind = Kind::Array;
    else
        item.mKind = kindOfScalar(value);
    if (item.mKind == Kind::Null)
        item.mValue = QVariant();
    return item;
}

JsonItem JsonItem::parse(const QByteArray& utf8, ParseError* error)
{
    NameCache::forThisThread().startParse();
    JsonItem item = p_parseQuickly(utf8);
    if (item.isNone()) {
        // Not JSON, or a form the scanner leaves to the full parser, which
        // reads it or says where and why it is not JSON.
        return p_parseFully(utf8, error);
    }
    if (error)
        *error = ParseError();
    return item;
}

JsonItem JsonItem::testOnlyParseQuickly(const QByteArray& utf8)
{
    NameCache::forThisThread().startParse();
    return p_parseQuickly(utf8);
}

JsonItem JsonItem::p_parseQuickly(const QByteArray& utf8)
{
    JsonTreeBuilder builder(NameCache::forThisThread());
    if (!JsonScanner::read(utf8, builder))
        return JsonItem();
    return p_fromRoot(builder.takeRoot());
}

JsonItem JsonItem::testOnlyParseFully(const QByteArray& utf8, ParseError* error)
{
    NameCache::forThisThread().startParse();
    return p_parseFully(utf8, error);
}

JsonItem JsonItem::p_parseFully(const QByteArray& utf8, ParseError* error)
{
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::Reader reader;
    rapidjson::ParseResult result;
    // Well-formed UTF-8 is checked once, up front; then the parse runs in
    // place on a copy, so that texts are decoded where they stand. A NUL
    // byte would end such a parse early: input holding one is read from
    // the bytes as they are, with the parser's own checks.
    const qsizetype invalid = firstInvalidUtf8(utf8);
    const bool inPlace = invalid < 0 && !utf8.contains('\0');
    JsonTreeBuilder builder(NameCache::forThisThread());
    ParserEvents events(builder, mayEscapeSurrogate(utf8));
    if (invalid >= 0) {
        result.Set(rapidjson::kParseErrorStringInvalidEncoding, size_t(invalid));
    } else if (inPlace) {
        // The copy goes into a buffer that the thread keeps for its next
        // parse, unless it grew past kKeptScratchBytes.
        static thread_local std::vector<char> scratch;
        scratch.assign(utf8.constData(), utf8.constData() + utf8.size() + 1); // with the terminating NUL
        rapidjson::InsituStringStream stream(scratch.data());
        result = reader.Parse<kFlags | rapidjson::kParseInsituFlag>(stream, events);
        if (scratch.capacity() > kKeptScratchBytes)
            std::vector<char>().swap(scratch);
    } else {
        rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
        result = reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, events);
        // The parser takes a NUL for the end of its input: whatever follows
        // one after the value is not part of it, and so not JSON.
        if (!result.IsError() && stream.Tell() < size_t(utf8.size()))
            result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
    }
    if (result.IsError() || !builder.hasRoot()) {
        if (error) {
            rapidjson::ParseErrorCode code = result.Code();
            QString message;
            switch (events.refusal()) {
            case ParserEvents::Refusal::TooDeep:
                message = QStringLiteral("Arrays and objects nested deeper than %1 levels.").arg(kMaxDepth);
                break;
            case ParserEvents::Refusal::LoneSurrogate:
                code = rapidjson::kParseErrorStringUnicodeSurrogateInvalid;
                message = QString::fromUtf8(rapidjson::GetParseError_En(code));
                break;
            case ParserEvents::Refusal::NumberTooBig:
                code = rapidjson::kParseErrorNumberTooBig;
                [[fallthrough]];
            case ParserEvents::Refusal::None:
                message = QString::fromUtf8(rapidjson::GetParseError_En(code));
                break;
            }
            error->code = qint64(code);
            error->offset = qsizetype(result.Offset());
            error->message = QStringLiteral("%1 (at byte %2)").arg(message).arg(error->offset);
        }
        return JsonItem();
    }
    if (error)
        *error = ParseError();
    return p_fromRoot(builder.takeRoot());
}

JsonItem JsonItem::p_fromRoot(QVariant&& root)
{
    JsonItem item;
    item.mKind = isDictionary(root) ? Kind::Object : isList(root) ? Kind::Array : kindOfScalar(root);
    item.mValue = std::move(root);
    return item;
}

QVariant JsonItem::toVariant() const
{
    mShared = true;
    return mValue;
}

Dictionary JsonItem::toDictionary() const
{
    mShared = true;
    return mKind == Kind::Object ? mValue.value<Dictionary>() : Dictionary();
}

QVariantList JsonItem::toList() const
{
    mShared = true;
    return mKind == Kind::Array ? mValue.toList() : QVariantList();
}

qsizetype JsonItem::count() const
{
    if (mKind == Kind::Object)
        return mValue.value<Dictionary>().count();
    if (mKind == Kind::Array)
        return static_cast<const QVariantList*>(mValue.constData())->size();
    return 0;
}

QVariant JsonItem::value(const QString& name) const
{
    return mKind == Kind::Object ? toDictionary().value(name) : QVariant(); // a nested handle may leave
}

bool JsonItem::hasMember(const QString& name) const
{
    return mKind == Kind::Object && mValue.value<Dictionary>().hasKey(name);
}

QVariant JsonItem::at(qsizetype i) const
{
    if (mKind != Kind::Array)
        return QVariant();
    const auto* elements = static_cast<const QVariantList*>(mValue.constData());
    mShared = true;
    return i >= 0 && i < elements->size() ? elements->at(i) : QVariant();
}

void JsonItem::setValue(const QString& name, const QVariant& value)
{
    if (mKind == Kind::Object) {
        mShared = mShared || value.metaType() == QMetaType::fromType<Dictionary>() || value.metaType().id() == QMetaType::QVariantList;
        mValue.value<Dictionary>().setValue(name, value);
    }
}

void JsonItem::append(const QVariant& value)
{
    if (mKind == Kind::Array) {
        mShared = mShared || value.metaType() == QMetaType::fromType<Dictionary>() || value.metaType().id() == QMetaType::QVariantList;
        static_cast<QVariantList*>(mValue.data())->append(value);
    }
}

JsonItem JsonItem::clone() const
{
    JsonItem copy;
    copy.mKind = mKind;
    copy.mValue = Dictionary::cloneValue(mValue);
    return copy;
}

QByteArray JsonItem::toJson(Format format) const
{
    if (mKind == Kind::None)
        return QByteArray();
    rapidjson::StringBuffer buffer;
    if (format == Format::Indented) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 2);
        writeValue(writer, mValue);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writeValue(writer, mValue);
    }
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}
