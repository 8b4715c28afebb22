#include "core/JsonItem.h"

#include "core/Variant.h"
#include "core/ZNTObject.h"

#include <QList>
#include <QLocale>
#include <cmath>
#include <limits>

// The JSON parser stays inside this source: its headers are large.
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

// Builds the item from the parser's events with a stack of open containers,
// so that nesting costs heap, never call stack.
class TreeBuilder {
public:
    enum class Refusal { None, TooDeep, LoneSurrogate };

    bool Null() { return p_add(QVariant()); }
    bool Bool(bool b) { return p_add(b); }
    bool Int(int i) { return p_add(qint64(i)); }
    bool Uint(unsigned u) { return p_add(qint64(u)); }
    bool Int64(int64_t i) { return p_add(qint64(i)); }
    bool Uint64(uint64_t u)
    {
        if (u <= uint64_t(std::numeric_limits<qint64>::max()))
            return p_add(qint64(u));
        return p_add(quint64(u));
    }
    bool Double(double d) { return p_add(d); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; } // not asked for
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (p_holdsSurrogate(text, length)) {
            mRefusal = Refusal::LoneSurrogate;
            return false;
        }
        return p_add(QString::fromUtf8(text, qsizetype(length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy)
    {
        if (p_holdsSurrogate(text, length)) {
            mRefusal = Refusal::LoneSurrogate;
            return false;
        }
        mOpen.last().key = QString::fromUtf8(text, qsizetype(length));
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
    struct Frame {
        bool object = false;
        Dictionary members;     // an object's
        QVariantList elements;  // an array's
        QString key;            // an object's member name, read before its value
    };

    bool p_open(bool object)
    {
        if (mOpen.size() >= JsonItem::kMaxDepth) {
            mRefusal = Refusal::TooDeep;
            return false;
        }
        Frame frame;
        frame.object = object;
        if (object)
            frame.members = Dictionary::create();
        mOpen.append(std::move(frame));
        return true;
    }

    bool p_close()
    {
        Frame frame = std::move(mOpen.last());
        mOpen.removeLast();
        if (mOpen.isEmpty()) {
            mRootIsObject = frame.object;
            mRootIsArray = !frame.object;
        }
        return p_add(frame.object ? frame.members.toVariant() : QVariant(std::move(frame.elements)));
    }

    bool p_add(QVariant value)
    {
        if (mOpen.isEmpty()) {
            mRoot = std::move(value);
            mHasRoot = true;
            return true;
        }
        Frame& top = mOpen.last();
        if (top.object)
            top.members.setValue(top.key, value);
        else
            top.elements.append(std::move(value));
        return true;
    }

    // An escaped low surrogate without its high half passes the parser as
    // the three bytes ED B0..BF xx, which is no UTF-8.
    static bool p_holdsSurrogate(const char* text, rapidjson::SizeType length)
    {
        for (rapidjson::SizeType i = 0; i + 1 < length; ++i) {
            if (uchar(text[i]) == 0xED && uchar(text[i + 1]) >= 0xA0)
                return true;
        }
        return false;
    }

    QList<Frame> mOpen;
    QVariant mRoot;
    bool mHasRoot = false;
    bool mRootIsObject = false;
    bool mRootIsArray = false;
    Refusal mRefusal = Refusal::None;
};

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
    constexpr unsigned kFlags =
        rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
    TreeBuilder builder;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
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
    return mValue;
}

Dictionary JsonItem::toDictionary() const
{
    return mKind == Kind::Object ? mValue.value<Dictionary>() : Dictionary();
}

QVariantList JsonItem::toList() const
{
    return mKind == Kind::Array ? mValue.toList() : QVariantList();
}

qsizetype JsonItem::count() const
{
    if (mKind == Kind::Object)
        return toDictionary().count();
    if (mKind == Kind::Array)
        return static_cast<const QVariantList*>(mValue.constData())->size();
    return 0;
}

QVariant JsonItem::value(const QString& name) const
{
    return mKind == Kind::Object ? toDictionary().value(name) : QVariant();
}

bool JsonItem::hasMember(const QString& name) const
{
    return mKind == Kind::Object && toDictionary().hasKey(name);
}

QVariant JsonItem::at(qsizetype i) const
{
    if (mKind != Kind::Array)
        return QVariant();
    const auto* elements = static_cast<const QVariantList*>(mValue.constData());
    return i >= 0 && i < elements->size() ? elements->at(i) : QVariant();
}

void JsonItem::setValue(const QString& name, const QVariant& value)
{
    if (mKind == Kind::Object)
        toDictionary().setValue(name, value);
}

void JsonItem::append(const QVariant& value)
{
    if (mKind == Kind::Array)
        static_cast<QVariantList*>(mValue.data())->append(value);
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
