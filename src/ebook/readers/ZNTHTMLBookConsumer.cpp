/*
 * Sorts the entries of an HTML book into pictures, pages and an optional OPF package, all in one
 * pass when the source is bound. p_extractorChanged() fills the members, and the queries only read
 * them afterwards, so nothing is extracted on demand. dcElements() goes through metadata(), which
 * is null when no valid package was found.
 */
#include "ebook/readers/ZNTHTMLBookConsumer.h"

#include "ebook/readers/PackageReading.h"

QStringList ZNTHTMLBookConsumer::acceptedExtensions()
{
    // Wider than what binding sorts: "css", "js", "txt" and "xml" entries are accepted but end up
    // in no list. The picture kinds of acceptedImageExtensions() all appear here as well, so a
    // kind added there belongs in both.
    return {QStringLiteral("html"), QStringLiteral("htm"),  QStringLiteral("txt"),  QStringLiteral("png"),
            QStringLiteral("bmp"),  QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("tif"),
            QStringLiteral("tiff"), QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("css"),
            QStringLiteral("js"),   QStringLiteral("xhtml"), QStringLiteral("xml"), QStringLiteral("opf")};
}

QStringList ZNTHTMLBookConsumer::acceptedImageExtensions()
{
    return {QStringLiteral("png"), QStringLiteral("bmp"),  QStringLiteral("webp"), QStringLiteral("gif"),
            QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("jpg"),  QStringLiteral("jpeg")};
}

void ZNTHTMLBookConsumer::pp_defaultStatus()
{
    mmImages.clear();
    mmPages.clear();
    mmMimeType.clear();
    mmPackageData.reset();
}

void ZNTHTMLBookConsumer::p_extractorChanged()
{
    // Runs before the source check, so that unbinding also empties the lists and the MIME type.
    pp_defaultStatus();
    if (source().isNull())
        return;
    mmMimeType = QStringLiteral("text/html");
    const QStringList images = acceptedImageExtensions();
    for (const QString& name : browse()) {
        const QString extension = PackageReading::extensionOf(name);
        if (extension.isEmpty())
            continue;
        if (images.contains(extension)) {
            mmImages << name;
        } else if (extension == QLatin1String("html") || extension == QLatin1String("htm")
                   || extension == QLatin1String("xhtml")) {
            mmPages << name;
        } else if (extension == QLatin1String("opf")) {
            const std::optional<QByteArray> bytes = extract(name);
            if (!bytes)
                continue;
            auto package = std::make_shared<ZNTOPFLib::ZNTOPFPackage>(PackageReading::documentText(*bytes));
            // An invalid package does not displace an earlier valid one: with a valid "a.opf"
            // listed before a broken "b.opf", the first stays.
            if (package->isValid())
                mmPackageData = package;
        }
    }
}

std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> ZNTHTMLBookConsumer::metadata() const
{
    return mmPackageData ? mmPackageData->metaData() : nullptr;
}

std::shared_ptr<ZNTDCElementsSet> ZNTHTMLBookConsumer::dcElements() const
{
    const auto data = metadata();
    return data ? data->dcElements() : nullptr;
}
