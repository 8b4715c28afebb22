#include "ebook/formats/FormatRecordSupport.h"

#include "core/FileUtilities.h"
#include "core/FormatRegistry.h"
#include "core/Variant.h"
#include "ebook/record/BookFormatTable.h"
#include "ebook/record/EBookKeys.h"

#include <cmath>

namespace ZNTEBookLib::FormatRecords {

namespace {
QString attributeText(const ZNTMetadataLib::ZNTMetadataElementRef& element, const char* name)
{
    const QVariant value = element->getAttributeValue(QString::fromLatin1(name));
    return value.isValid() ? ZNTMetadataLib::ZNTMetadataElement::valueText(value) : QString();
}
} // namespace

void beginRecord(ZNTEBook& book, const QString& keyExtension, const QString& type)
{
    if (const auto info = bookFormatInfo(keyExtension))
        book.setValueForKey(kKeyContainerFormat, objectVariant(info));
    book.setType(type);
}

std::optional<QString> acceptedExtension(const FolderItem& file, QLatin1String recordClass)
{
    if (file.isNull())
        return std::nullopt;
    const QString extension = ZNTCoreLib::fileExtension(file);
    if (!FormatRegistry::recordClassReads(recordClass, extension))
        return std::nullopt;
    return extension;
}

std::optional<qint64> seriesIndexFrom(const QString& content)
{
    bool ok = false;
    const double number = content.trimmed().toDouble(&ok); // C locale: "2.0"
    if (!ok || !std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(number));
}

void readPackageMetaElements(ZNTEBook& book, const ZNTMetadataLib::ZNTMetadataElementList& elements)
{
    QStringList notes;
    QStringList keywords;
    for (const ZNTMetadataLib::ZNTMetadataElementRef& element : elements) {
        if (!element)
            continue;
        const QString name = attributeText(element, "name");
        const QString content = attributeText(element, "content");
        if (name.contains(QLatin1String(":series_index"), Qt::CaseInsensitive)) {
            // No number, no index: an empty content must not read as 0.
            if (const std::optional<qint64> index = seriesIndexFrom(content))
                book.setIndexInOwnerCollection(*index);
        } else if (name.contains(QLatin1String(":series"), Qt::CaseInsensitive)) {
            book.setOwnerCollection(content);
        } else if (name.contains(QLatin1String(":note"), Qt::CaseInsensitive)) {
            notes.append(content);
        } else if (name.contains(QLatin1String(":keyword"), Qt::CaseInsensitive)) {
            keywords.append(content);
        }
    }
    if (!notes.isEmpty())
        book.setAnnotations(notes);
    if (!keywords.isEmpty())
        book.setKeywords(keywords);
}

std::optional<QByteArray> keptPicture(const QList<std::optional<QByteArray>>& pictures, qint64 index)
{
    if (index < 1 || index > pictures.size())
        return std::nullopt;
    return pictures.at(index - 1);
}

qint64 statistic(const ZNTEBook& book, QLatin1String key)
{
    const QVariant value = book.valueForKey(key);
    if (variantIsNumber(value))
        return value.toLongLong();
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

void setStatistic(ZNTEBook& book, QLatin1String key, qint64 value)
{
    book.setValueForKey(key, value);
}

} // namespace ZNTEBookLib::FormatRecords
