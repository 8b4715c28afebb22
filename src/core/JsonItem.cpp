#include "core/JsonItem.h"

#include "core/Variant.h"
#include "core/ZNTObject.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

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

// Builds the item from the parser's events with a stack of open containers,
// so that nesting costs heap, never call stack. An object's members are
// collected and made one dictionary when it closes.
class TreeBuilder {
public:
    enum class Refusal { None, TooDeep, LoneSurrogate };

    // keysStay: the parser's key texts stay where they are until the end
    // (an in-place parse), so repeated member names share one text and one
    // hash.
    explicit TreeBuilder(bool keysStay) : mKeysStay(keysStay) {}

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
        if (p_holdsSurrogate(text, length)) {
            mRefusal = Refusal::LoneSurrogate;
            return false;
        }
        return p_add(QVariant(QString::fromUtf8(text, qsizetype(length))));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (p_holdsSurrogate(text, length)) {
            mRefusal = Refusal::LoneSurrogate;
            return false;
        }
        const Name& name = p_name(text, length);
        Frame& top = mOpen[mDepth - 1];
        top.key = name.text;
        top.keyHash = name.hash;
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
    // One open container. Frames are kept when they close, so that the
    // next container at that depth collects into lists that have room.
    struct Frame {
        bool object = false;
        QList<Dictionary::Entry> members; // an object's, in order
        QList<size_t> hashes;             // of the members' names
        QVariantList elements;            // an array's
        QVariant key;                     // an object's member name, read before its value
        size_t keyHash = 0;
    };
    struct Name {
        QVariant text;
        size_t hash = 0;              // Dictionary's, of text
    };

    // The member names met so far, by their bytes: open addressing over
    // FNV-1a, as small and quick as the few dozen names of an answer need.
    class NameTable {
    public:
        const Name* find(QByteArrayView bytes, size_t hash) const
        {
            if (mSlots.isEmpty())
                return nullptr;
            const size_t mask = size_t(mSlots.size() - 1);
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const Slot& slot = mSlots[qsizetype(i)];
                if (!slot.used)
                    return nullptr;
                if (slot.hash == hash && slot.bytes.size() == bytes.size()
                    && std::memcmp(slot.bytes.data(), bytes.data(), size_t(bytes.size())) == 0)
                    return &slot.name;
            }
        }
        const Name& insert(QByteArrayView bytes, size_t hash, Name&& name)
        {
            if ((mUsed + 1) * 2 > mSlots.size())
                p_grow();
            const size_t mask = size_t(mSlots.size() - 1);
            size_t i = hash & mask;
            while (mSlots[qsizetype(i)].used)
                i = (i + 1) & mask;
            Slot& slot = mSlots[qsizetype(i)];
            slot = Slot{hash, bytes, std::move(name), true};
            ++mUsed;
            return slot.name;
        }
        static size_t hashOf(QByteArrayView bytes)
        {
            size_t h = 1469598103934665603ULL;
            for (char c : bytes)
                h = (h ^ uchar(c)) * 1099511628211ULL;
            return h;
        }

    private:
        struct Slot {
            size_t hash = 0;
            QByteArrayView bytes;
            Name name;
            bool used = false;
        };
        void p_grow()
        {
            QList<Slot> old = std::move(mSlots);
            mSlots = QList<Slot>(std::max<qsizetype>(64, old.size() * 2));
            mUsed = 0;
            for (Slot& slot : old) {
                if (slot.used)
                    insert(slot.bytes, slot.hash, std::move(slot.name));
            }
        }
        QList<Slot> mSlots;
        qsizetype mUsed = 0;
    };

    const Name& p_name(const char* text, rapidjson::SizeType length)
    {
        const QByteArrayView bytes(text, qsizetype(length));
        const size_t byteHash = mKeysStay ? NameTable::hashOf(bytes) : 0;
        if (mKeysStay) {
            if (const Name* known = mNames.find(bytes, byteHash))
                return *known;
        }
        Name name;
        name.text = QString::fromUtf8(bytes);
        name.hash = Dictionary::keyHashOf(name.text);
        if (!mKeysStay) {
            mLastName = std::move(name);
            return mLastName;
        }
        return mNames.insert(bytes, byteHash, std::move(name));
    }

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
        return true;
    }

    bool p_close()
    {
        Frame& frame = mOpen[--mDepth];
        if (mDepth == 0) {
            mRootIsObject = frame.object;
            mRootIsArray = !frame.object;
        }
        QVariant value;
        if (frame.object) {
            value = Dictionary::fromEntries(std::span(frame.members.data(), size_t(frame.members.size())),
                                            std::span(frame.hashes.constData(), size_t(frame.hashes.size())))
                        .toVariant();
            frame.members.clear();
            frame.hashes.clear();
        } else {
            QVariantList elements;
            elements.reserve(frame.elements.size());
            for (QVariant& element : frame.elements)
                elements.append(std::move(element));
            frame.elements.clear();
            value = QVariant(std::move(elements));
        }
        return p_add(std::move(value));
    }

    bool p_add(QVariant&& value)
    {
        if (mDepth == 0) {
            mRoot = std::move(value);
            mHasRoot = true;
            return true;
        }
        Frame& top = mOpen[mDepth - 1];
        if (top.object) {
            top.members.emplaceBack(top.key, std::move(value));
            top.hashes.append(top.keyHash);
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

    const bool mKeysStay;
    NameTable mNames;                   // member names met so far, when they stay
    Name mLastName;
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
    // place on a copy, so that texts are decoded where they stand and
    // member names can be shared. A NUL byte would end such a parse early:
    // input holding one is read from the bytes as they are, with the
    // parser's own checks.
    const qsizetype invalid = firstInvalidUtf8(utf8);
    const bool inPlace = invalid < 0 && !utf8.contains('\0');
    TreeBuilder builder(inPlace);
    QByteArray copy;
    if (invalid >= 0) {
        result.Set(rapidjson::kParseErrorStringInvalidEncoding, size_t(invalid));
    } else if (inPlace) {
        copy = QByteArray(utf8.constData(), utf8.size());
        rapidjson::InsituStringStream stream(copy.data());
        result = reader.Parse<kFlags | rapidjson::kParseInsituFlag>(stream, builder);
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
