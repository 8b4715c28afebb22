/*
 * Turns an unpacked MOBI or PRC book into a package, a navigation document and a list of pictures.
 * A new extractor leads to p_extractorChanged(), which clears the base class's state, unpacks, and
 * fills that state in one pass over the folder. The page list and the cover lookup work from that
 * state alone, so both give nothing when unpacking failed.
 */
#include "ebook/readers/AppMOBIConsumer.h"

#include "ebook/readers/PackageReading.h"

#include <QDir>
#include <QRegularExpression>

using namespace PackageReading;

QStringList AppMOBIConsumer::supportedFormats() const
{
    return {QStringLiteral("mobi"), QStringLiteral("prc")};
}

QString AppMOBIConsumer::mimeType() const
{
    return QStringLiteral("application/x-mobipocket-ebook");
}

QString AppMOBIConsumer::escapedBareAmpersands(const QString& text)
{
    // Tests the form alone, not whether the entity is known: "Q&A &#38;" becomes "Q&amp;A &#38;",
    // while "&nbsp;" stays as it is.
    static const QRegularExpression bare(
        QStringLiteral("&(?!#[0-9]+;|#[xX][0-9A-Fa-f]+;|[A-Za-z_][A-Za-z0-9._-]*;)"));
    QString escaped = text;
    escaped.replace(bare, QStringLiteral("&amp;"));
    return escaped;
}

void AppMOBIConsumer::p_extractorChanged()
{
    // Has to come before the unpacking: a source that cannot be unpacked then leaves an empty
    // reader instead of the last book's data.
    p_reset();
    if (!p_unpack())
        return;
    const QDir top(mTempFolder.path());
    const QFileInfoList items = top.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& item : items) {
        if (item.isDir()) {
            if (item.fileName().compare(QLatin1String("images"), Qt::CaseInsensitive) != 0)
                continue;
            const QFileInfoList pictures =
                QDir(item.filePath()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& picture : pictures)
                p_addImage(QStringLiteral("images/") + picture.fileName(), FolderItem(picture.filePath()));
            continue;
        }
        const QString extension = extensionOf(item.fileName());
        if (extension == QLatin1String("opf")) {
            const std::optional<QByteArray> bytes = readFileBytes(item.filePath());
            // Decoding comes before escaping because the pattern works on characters; an
            // unreadable file goes in as empty text.
            auto package = std::make_shared<ZNTOPFLib::ZNTOPFPackage>(
                escapedBareAmpersands(documentText(bytes.value_or(QByteArray()))));
            mPackageData = package->isValid() ? package : nullptr;
        } else if (extension == QLatin1String("ncx")) {
            mmPackageNavigation = std::make_shared<ZNTNCXLib::ZNTNCXPackage>(FolderItem(item.filePath()));
        }
    }
}

QStringList AppMOBIConsumer::pagesPaths() const
{
    if (!mPackageData)
        return {};
    return spinePages(*mPackageData, [](const QString& href) { return resolvedPath(QString(), href).value_or(QString()); });
}

std::optional<QByteArray> AppMOBIConsumer::p_lookupCover()
{
    const auto data = metadata();
    if (!data)
        return std::nullopt;
    for (const auto& element : data->elements()) {
        if (element->name().compare(QLatin1String("EmbeddedCover"), Qt::CaseInsensitive) != 0)
            continue;
        // Decoding the percent escapes gives the form of the keys: "images/my%20c.jpg" finds
        // "images/my c.jpg". The first EmbeddedCover settles the matter, picture or not.
        const std::optional<QString> path = resolvedPath(QString(), element->toString());
        return path ? imageForPath(*path) : std::nullopt;
    }
    return std::nullopt;
}
