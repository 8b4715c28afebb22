/*
 * Describes a file format as entries in a property dictionary, with typed accessors over fixed
 * keys. Text fields read an invalid value as empty text, while the magic number is type-checked
 * and can throw. Copying and cloning share one path, the copy constructor, which rebuilds the
 * entries one by one.
 */
#include "core/ZNTCoreFormatInfo.h"

#include "core/ZNTException.h"

namespace {
// Each getter and setter pair shares one constant, so both reach the same entry. The stored
// spelling can differ from the accessor's name: name() reads "description".
const QString kExtensionKey = QStringLiteral("extension");
const QString kNameKey = QStringLiteral("description");
const QString kMimeTypeKey = QStringLiteral("mimetype");
const QString kUtiKey = QStringLiteral("uti");
const QString kMagicKey = QStringLiteral("magik");
const QString kContentTypeKey = QStringLiteral("contenttype");
} // namespace

ZNTCoreFormatInfo::ZNTCoreFormatInfo() = default;

ZNTCoreFormatInfo::ZNTCoreFormatInfo(const ZNTCoreFormatInfo& source)
    : ZNTObjectWithProperties() // a dictionary of its own, never the source's
{
    // Building the array from pointer and size copies the bytes, where a plain QByteArray copy
    // would share them. A source whose magic number has the wrong type makes the copy throw here.
    if (const std::optional<QByteArray> magic = source.magicNumber())
        setMagicNumber(QByteArray(magic->constData(), magic->size()));
    const Dictionary entries = source.data();
    for (const auto& [key, value] : entries) {
        // The magic number is skipped so that the separate copy made above is not replaced by the
        // source's shared block. variantEquals() ignores letter case in texts, so a differently
        // cased key is skipped too.
        if (!variantEquals(key, kMagicKey))
            setValueForKey(key, source.valueForKey(key));
    }
}

bool ZNTCoreFormatInfo::isValid() const
{
    if (!ZNTObjectWithProperties::isValid())
        return false;
    // One identifying text is enough; a magic number or content type alone does not make the
    // format valid.
    return !name().isEmpty() || !extension().isEmpty() || !mimeType().isEmpty() || !utiType().isEmpty();
}

QString ZNTCoreFormatInfo::extension() const { return valueForKey(kExtensionKey).toString(); }
void ZNTCoreFormatInfo::setExtension(const QString& extension) { setValueForKey(kExtensionKey, extension); }
QString ZNTCoreFormatInfo::name() const { return valueForKey(kNameKey).toString(); }
void ZNTCoreFormatInfo::setName(const QString& name) { setValueForKey(kNameKey, name); }
QString ZNTCoreFormatInfo::mimeType() const { return valueForKey(kMimeTypeKey).toString(); }
void ZNTCoreFormatInfo::setMimeType(const QString& mimeType) { setValueForKey(kMimeTypeKey, mimeType); }
QString ZNTCoreFormatInfo::utiType() const { return valueForKey(kUtiKey).toString(); }
void ZNTCoreFormatInfo::setUtiType(const QString& utiType) { setValueForKey(kUtiKey, utiType); }
QString ZNTCoreFormatInfo::contentType() const { return valueForKey(kContentTypeKey).toString(); }
void ZNTCoreFormatInfo::setContentType(const QString& contentType) { setValueForKey(kContentTypeKey, contentType); }

std::optional<QByteArray> ZNTCoreFormatInfo::magicNumber() const
{
    const QVariant value = valueForKey(kMagicKey);
    if (!value.isValid())
        return std::nullopt;
    // No conversion is tried: even a text holding the right characters is refused.
    if (value.metaType().id() != QMetaType::QByteArray)
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("The magic number of a format is not a byte block but %1.")
                                                 .arg(QLatin1String(value.metaType().name())), this);
    return value.toByteArray();
}

void ZNTCoreFormatInfo::setMagicNumber(const std::optional<QByteArray>& magic)
{
    // None is stored as an invalid variant, which magicNumber() reads as none; an empty byte block
    // is still a value.
    setValueForKey(kMagicKey, magic ? QVariant(*magic) : QVariant());
}

ZNTObjectRef ZNTCoreFormatInfo::p_clone() const
{
    // Makes exactly this class, so a subclass needs its own p_clone() to keep its type.
    return std::make_shared<ZNTCoreFormatInfo>(*this);
}
