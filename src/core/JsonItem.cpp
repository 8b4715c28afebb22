#include "core/JsonItem.h"

#include "core/JsonTexts.h"
#include "core/TextBlocks.h"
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
// string scanning uses SSE2, which every x86-64 processor has.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using JsonTexts::Name;
using JsonTexts::NameCache;
using JsonTexts::isAscii;
using JsonTexts::sameAscii;

// A variant holding the value, moved in: QVariant's own constructors copy
// it, which costs a shared text or container a reference count taken and
// given back.
template <class T>
QVariant movedIntoVariant(T&& value)
{
    QVariant out{QMetaType::fromType<std::decay_t<T>>()};
    *static_cast<std::decay_t<T>*>(out.data()) = std::move(value);
    return out;
}

// Builds the item from the parser's events with a stack of open containers,
// so that nesting costs heap, never call stack. An object's members are
// collected and made one dictionary when it closes.
class TreeBuilder {
public:
    enum class Refusal { None, TooDeep, LoneSurrogate };

    // mayHoldSurrogate: the input has a "\uD" escape, which may stand for
    // half a surrogate pair; without one no text needs that check.
    TreeBuilder(NameCache& names, bool mayHoldSurrogate) : mNames(names), mCheckSurrogates(mayHoldSurrogate) {}

    bool Null() { return p_add(QVariant()); }
    bool Bool(bool b) { return p_add(QVariant(b)); }
    bool Int(int i) { return p_add(QVariant(qint64(i))); }
    bool Uint(unsigned u) { return p_add(QVariant(qint64(u))); }
    bool Int64(int64_t i) { return p_add(QVariant(qint64(i))); }
    bool Uint64(uint64_t u)
    {
        if (u <= uint64_t(std::numeric_limits<qint64>::max()))
            return p_add(QVariant(qint64(u)));
        return p_add(QVariant(quint64(u)));
    }
    bool Double(double d) { return p_add(QVariant(d)); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; } // not asked for
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (mCheckSurrogates && p_holdsSurrogate(text, length)) {
            mRefusal = Refusal::LoneSurrogate;
            return false;
        }
        Name* name = std::exchange(mValueName, nullptr);
        if (!name || !name->remembers || name->valueMisses > Name::kMaxMisses || length > kMaxRememberedValue)
            return p_add(movedIntoVariant(mTexts.text(text, qsizetype(length))));
        if (sameAscii(text, qsizetype(length), name->lastValue)) {
            name->valueMisses = std::max(0, name->valueMisses - 1);
            return p_add(QVariant(name->lastValue));
        }
        QString value = mTexts.text(text, qsizetype(length));
        ++name->valueMisses;
        if (isAscii(text, qsizetype(length)))
            name->lastValue = QString(value.constData(), value.size()); // its own: keeps no block alive
        return p_add(movedIntoVariant(std::move(value)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (mCheckSurrogates && p_holdsSurrogate(text, length)) {
            mRefusal = Refusal::LoneSurrogate;
            return false;
        }
        Frame& top = mOpen[mDepth - 1];
        Name* expected = top.key ? top.key->next : top.firstKey;
        Name* name = expected;
        if (!expected || !sameAscii(text, qsizetype(length), expected->string())) {
            const QByteArrayView bytes(text, qsizetype(length));
            name = mNames.find(bytes);
            if (!name) {
                mOtherNames.push_back(NameCache::nameOf(bytes));
                name = &mOtherNames.back();
            } else if (!top.key) {
                top.firstKey = name;
            } else if (top.key->remembers) {
                top.key->next = name;
            }
        }
        top.key = name;
        mValueName = name; // for the value, when it is a text
        return true;
    }
    bool StartObject() { return p_open(true); }
    bool EndObject(rapidjson::SizeType) { return p_close(); }
    bool StartArray() { return p_open(false); }
    bool EndArray(rapidjson::SizeType) { return p_close(); }

    Refusal refusal() const { return mRefusal; }
    bool hasRoot() const { return mHasRoot; }
    QVariant takeRoot() { return std::move(mRoot); }
    bool rootIsObject() const { return mRootIsObject; }
    bool rootIsArray() const { return mRootIsArray; }

private:
    // One open container. Its members or elements are collected in a list
    // that becomes the container's own when it closes; the next container
    // at that depth starts with room for as many.
    struct Frame {
        bool object = false;
        QList<Dictionary::Entry> members; // an object's, in order
        std::vector<size_t> hashes;       // of the members' names
        QVariantList elements;            // an array's
        qsizetype lastCount = 0;          // of the last container closed at this depth
        Name* owner = nullptr;            // the kept name whose value the container is
        Name* key = nullptr;              // the member name read last, whose value comes or came
        Name* firstKey = nullptr;         // the first member name of the last object at this depth
    };

    bool p_open(bool object)
    {
        if (mDepth >= JsonItem::kMaxDepth) {
            mRefusal = Refusal::TooDeep;
            return false;
        }
        if (mDepth == mOpen.size())
            mOpen.emplaceBack();
        Frame& frame = mOpen[mDepth++];
        frame.object = object;
        frame.key = nullptr;
        frame.owner = mValueName && mValueName->remembers ? mValueName : nullptr;
        const qsizetype room = frame.owner ? frame.owner->members : frame.lastCount;
        if (object)
            frame.members.reserve(room);
        else
            frame.elements.reserve(room);
        mValueName = nullptr;
        return true;
    }

    bool p_close()
    {
        Frame& frame = mOpen[--mDepth];
        if (mDepth == 0) {
            mRootIsObject = frame.object;
            mRootIsArray = !frame.object;
        }
        frame.lastCount = frame.object ? frame.members.size() : frame.elements.size();
        if (frame.owner)
            frame.owner->members = frame.lastCount;
        QVariant value;
        if (frame.object) {
            value = movedIntoVariant(Dictionary::fromEntries(
                std::exchange(frame.members, {}), std::span<const size_t>(frame.hashes)));
            frame.hashes.clear();
        } else {
            value = movedIntoVariant(std::exchange(frame.elements, {}));
        }
        return p_add(std::move(value));
    }

    bool p_add(QVariant&& value)
    {
        mValueName = nullptr;
        if (mDepth == 0) {
            mRoot = std::move(value);
            mHasRoot = true;
            return true;
        }
        Frame& top = mOpen[mDepth - 1];
        if (top.object) {
            top.members.emplaceBack(top.key->text, std::move(value));
            top.hashes.push_back(top.key->hash);
        } else {
            top.elements.append(std::move(value));
        }
        return true;
    }

    // An escaped low surrogate without its high half passes the parser as
    // the three bytes ED B0..BF xx, which is no UTF-8.
    static bool p_holdsSurrogate(const char* text, rapidjson::SizeType length)
    {
        const char* end = text + length;
        for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, 0xED, size_t(end - at))));) {
            if (at + 1 < end && uchar(at[1]) >= 0xA0)
                return true;
            ++at;
        }
        return false;
    }

    static constexpr rapidjson::SizeType kMaxRememberedValue = 32; // bytes

    NameCache& mNames;
    TextBlocks mTexts;
    std::deque<Name> mOtherNames;       // of this parse, that the cache does not keep
    const bool mCheckSurrogates;
    Name* mValueName = nullptr;         // the name just read, until its value comes
    QList<Frame> mOpen;
    qsizetype mDepth = 0;
    QVariant mRoot;
    bool mHasRoot = false;
    bool mRootIsObject = false;
    bool mRootIsArray = false;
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
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
    rapidjson::Reader reader;
    rapidjson::ParseResult result;
    // Well-formed UTF-8 is checked once, up front; then the parse runs in
    // place on a copy, so that texts are decoded where they stand. A NUL
    // byte would end such a parse early: input holding one is read from
    // the bytes as they are, with the parser's own checks.
    const qsizetype invalid = firstInvalidUtf8(utf8);
    const bool inPlace = invalid < 0 && !utf8.contains('\0');
    NameCache& names = NameCache::forThisThread();
    names.startParse();
    TreeBuilder builder(names, mayEscapeSurrogate(utf8));
    if (invalid >= 0) {
        result.Set(rapidjson::kParseErrorStringInvalidEncoding, size_t(invalid));
    } else if (inPlace) {
        // The copy goes into a buffer that the thread keeps for its next
        // parse, unless it grew past kKeptScratchBytes.
        static thread_local std::vector<char> scratch;
        scratch.assign(utf8.constData(), utf8.constData() + utf8.size() + 1); // with the terminating NUL
        rapidjson::InsituStringStream stream(scratch.data());
        result = reader.Parse<kFlags | rapidjson::kParseInsituFlag>(stream, builder);
        if (scratch.capacity() > kKeptScratchBytes)
            std::vector<char>().swap(scratch);
    } else {
        rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
        result = reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, builder);
    }
    if (result.IsError() || !builder.hasRoot()) {
        if (error) {
            rapidjson::ParseErrorCode code = result.Code();
            QString message;
            switch (builder.refusal()) {
            case TreeBuilder::Refusal::TooDeep:
                message = QStringLiteral("Arrays and objects nested deeper than %1 levels.").arg(kMaxDepth);
                break;
            case TreeBuilder::Refusal::LoneSurrogate:
                code = rapidjson::kParseErrorStringUnicodeSurrogateInvalid;
                [[fallthrough]];
            case TreeBuilder::Refusal::None:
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
    const bool object = builder.rootIsObject();
    const bool array = builder.rootIsArray();
    JsonItem item;
    item.mValue = builder.takeRoot();
    item.mKind = object ? Kind::Object : array ? Kind::Array : kindOfScalar(item.mValue);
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
