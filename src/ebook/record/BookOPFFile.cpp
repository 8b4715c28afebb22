/*
 * Writes a book's metadata as an OPF package, to a file or as bytes, and reads such a file back
 * into the record. Both targets get the same package: series, notes, keywords and rating as meta
 * entries, the rest from the record's element set, reshaped for other readers, and the cover as a
 * reference in the guide. Reading takes the same parts in turn, the element set, the meta entries
 * and the guide, and touches the record only once the package is valid and has metadata.
 */
#include "ebook/record/BookOPFFile.h"

#include "core/FileUtilities.h"

#include "core/RtfReader.h"
#include "core/ZNTBundledArchiveExtractor.h"
#include "ebook/metadata/ZNTOPFPackage.h"
#include "ebook/record/BookDublinCore.h"
#include "ebook/record/BookIdentifier.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ImageBytes.h"
#include "ebook/record/ZNTEBook.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace ZNTEBookLib {

using ZNTMetadataLib::ZNTMetadataElement;
using ZNTMetadataLib::ZNTMetadataElementRef;

namespace {

// Frozen: the names of our own entries in the library's metadata files.
constexpr QLatin1String kOwnPrefix{"folvane"};
// These names follow the prefix and a colon, as in "folvane:series". Reading compares them without
// regard to letter case and takes them under other prefixes too.
constexpr QLatin1String kSeries{"series"};
constexpr QLatin1String kSeriesIndex{"series_index"};
constexpr QLatin1String kNote{"note"};
constexpr QLatin1String kKeyword{"keyword"};
constexpr QLatin1String kRating{"rating"};

constexpr qint64 kMaxCoverSize = 64LL * 1024 * 1024;
constexpr double kMaxRating = 5.0;

ZNTMetadataElementRef metaEntry(QLatin1String name, const QString& content)
{
    return std::make_shared<ZNTMetadataElement>(
        QStringLiteral("meta"), QVariant(),
        QList<Pair>{Pair(QStringLiteral("name"), QString(QString(kOwnPrefix) + QLatin1Char(':') + name)),
                    Pair(QStringLiteral("content"), content)});
}

QString attributeText(const ZNTMetadataElementRef& element, const QString& name)
{
    return ZNTMetadataElement::valueText(element->getAttributeValue(name));
}

std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // C locale: "1.0"
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isCoverExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1);
    for (const char* accepted : {"jpg", "jpeg", "png", "gif"}) {
        if (extension.compare(QLatin1String(accepted), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The path an href names, percent-decoded, without fragment and query; the
// empty text for an href with a URL scheme (http:, file:, ...).
QString hrefPath(const QString& href)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString path = href.trimmed();
    // Cutting comes before decoding, because an encoded "#" belongs to the file name:
    // "a%231.jpg#top" is cut to "a%231.jpg" and then decoded to "a#1.jpg".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[#?]")));
    if (cut >= 0)
        path.truncate(cut);
    // A drive letter looks like a scheme too, so "C:/cover.jpg" gives the empty text.
    if (path.isEmpty() || scheme.match(path).hasMatch())
        return QString();
    return QUrl::fromPercentEncoding(path.toUtf8());
}

// The existing file that path names inside folder, or none: ".." may not
// climb out of the folder, and links may not lead out of it either.
FolderItem fileInside(const FolderItem& folder, const QString& path)
{
    // An href with "%00" decodes to a NUL, at which system calls would end the path; what was
    // checked and what was opened could then differ.
    if (folder.isNull() || path.contains(QChar(0)))
        return FolderItem();
    const std::optional<QStringList> names = ZNTCoreLib::zntConfinedPathNames(path.split(QLatin1Char('/')));
    if (!names)
        return FolderItem();
    const FolderItem item(folder.path() + QLatin1Char('/') + names->join(QLatin1Char('/')));
    // The names alone cannot show where a link leads, so the finished path is tested as well.
    if (!item.isFile() || !ZNTArchiveLib::ZNTBundledArchiveExtractor::isInside(item, folder))
        return FolderItem();
    return item;
}

std::optional<QByteArray> pictureBytes(const FolderItem& file)
{
    if (file.isNull() || file.size() > kMaxCoverSize)
        return std::nullopt;
    QFile in(file.path());
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    // From here the content counts, not the extension: a PNG picture named "cover.jpg" is
    // accepted.
    const QString format = imageBytesFormat(bytes);
    if (format != QLatin1String("jpeg") && format != QLatin1String("png") && format != QLatin1String("gif"))
        return std::nullopt;
    return bytes;
}

// Identifiers as other managers write and read them: the scheme in
// opf:scheme, the bare value as the text.
ZNTMetadataLib::ZNTMetadataElementList opfIdentifiers(const ZNTMetadataLib::ZNTMetadataElementList& identifiers)
{
    ZNTMetadataLib::ZNTMetadataElementList out;
    for (const ZNTMetadataElementRef& identifier : identifiers) {
        const BookUIDParts parts = bookUIDParts(ZNTMetadataElement::valueText(identifier->value()));
        // An identifier such as "ISBN|" has no value left and gets no element.
        if (parts.value.trimmed().isEmpty())
            continue;
        QList<Pair> attributes;
        if (!parts.scheme.isEmpty())
            attributes.append(Pair(QStringLiteral("opf:scheme"), parts.scheme));
        out.append(std::make_shared<ZNTMetadataElement>(identifier->name(), parts.value, attributes));
    }
    return out;
}

// Each subject of the record's ";" list as its own element.
ZNTMetadataLib::ZNTMetadataElementList opfSubjects(const ZNTMetadataLib::ZNTMetadataElementList& subjects)
{
    ZNTMetadataLib::ZNTMetadataElementList out;
    for (const ZNTMetadataElementRef& subject : subjects) {
        // "History; Rome;;" gives the two elements "History" and "Rome"; empty pieces are dropped.
        const QStringList items = ZNTMetadataElement::valueText(subject->value()).split(QLatin1Char(';'));
        for (const QString& item : items) {
            if (!item.trimmed().isEmpty())
                out.append(std::make_shared<ZNTMetadataElement>(subject->name(), item.trimmed()));
        }
    }
    return out;
}

// Takes series, index, notes, keywords and rating from the entries in one pass. A kind that does
// not occur leaves the record's value as it is.
void readMetaEntries(ZNTEBook& book, const ZNTMetadataLib::ZNTMetadataElementList& entries)
{
    QStringList notes;
    QStringList keywords;
    for (const ZNTMetadataElementRef& entry : entries) {
        const QString name = attributeText(entry, QStringLiteral("name")).trimmed();
        // The last colon divides, so a prefix may hold colons itself. Names without a colon, such
        // as "cover", are passed over.
        const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString prefix = name.left(colon);
        const QString what = name.mid(colon + 1);
        const QString content = attributeText(entry, QStringLiteral("content"));
        if (what.compare(kSeriesIndex, Qt::CaseInsensitive) == 0) {
            if (const std::optional<double> index = numberOf(content); index && std::fabs(*index) < 9.2e18)
                book.setIndexInOwnerCollection(*index);
        } else if (what.compare(kSeries, Qt::CaseInsensitive) == 0) {
            book.setOwnerCollection(content);
        } else if (what.compare(kNote, Qt::CaseInsensitive) == 0) {
            notes.append(content);
        } else if (what.compare(kKeyword, Qt::CaseInsensitive) == 0) {
            keywords.append(content);
        } else if (what.compare(kRating, Qt::CaseInsensitive) == 0) {
            if (std::optional<double> rating = numberOf(content)) {
                // An "8" under a foreign prefix becomes 4; a "4" under our own stays 4.
                if (prefix.compare(kOwnPrefix, Qt::CaseInsensitive) != 0)
                    *rating /= 2.0; // other managers rate out of ten
                // Applied after the halving: a foreign "12" becomes 6 and then 5, and a negative
                // rating becomes 0.
                book.setRating(std::clamp(*rating, 0.0, kMaxRating));
            }
        }
    }
    // Collected first and set once, so that several entries make one list; without any, the record
    // keeps its own.
    if (!notes.isEmpty())
        book.setAnnotations(notes);
    if (!keywords.isEmpty())
        book.setKeywords(keywords);
}

void readCover(ZNTEBook& book, const std::shared_ptr<ZNTOPFLib::ZNTOPFGuide>& guide, const FolderItem& folder)
{
    if (!guide)
        return;
    for (const ZNTMetadataElementRef& reference : guide->elements()) {
        if (attributeText(reference, QStringLiteral("type")).trimmed().compare(QLatin1String("cover"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = hrefPath(attributeText(reference, QStringLiteral("href")));
        // Only the last part of the path is tested, so a dot in a folder name is no extension. An
        // empty path from hrefPath fails here too.
        if (!isCoverExtension(path.section(QLatin1Char('/'), -1)))
            continue;
        const FolderItem file = fileInside(folder, path);
        book.setCoverFile(file);
        book.setCover(pictureBytes(book.coverFile()));
        // File and picture stay together: when no picture could be read, the record names no cover
        // file either.
        if (!book.cover())
            book.setCoverFile(FolderItem());
    }
}

// The package that the metadata file of book holds.
void fillOPFPackage(ZNTOPFLib::ZNTOPFPackage& package, const ZNTEBook& book, const QString& coverFileName)
{
    auto metadata = std::make_shared<ZNTOPFLib::ZNTOPFMetadata>();
    package.setMetaData(metadata);

    if (!book.ownerCollection().isEmpty()) {
        metadata->elements().append(metaEntry(kSeries, book.ownerCollection()));
        // The shortest form that reads back as the same number: 2 gives "2", 2.5 gives "2.5". The
        // index is written only with a series.
        metadata->elements().append(metaEntry(kSeriesIndex, QString::number(book.indexInOwnerCollection(), 'g', QLocale::FloatingPointShortest)));
    }
    for (const QString& note : book.annotations())
        metadata->elements().append(metaEntry(kNote, note));
    for (const QString& keyword : book.keywords())
        metadata->elements().append(metaEntry(kKeyword, keyword));
    // A rating of 0 gets no entry. Others are written out of five under our own prefix, so reading
    // does not halve them.
    if (book.rating() != 0.0)
        metadata->elements().append(
            metaEntry(kRating, QString::number(book.rating(), 'g', QLocale::FloatingPointShortest)));

    const std::shared_ptr<ZNTDCElementsSet> set = book.dcElementsSet();
    // Identifiers and subjects in the form other managers read, each where
    // the record has it.
    const ZNTMetadataLib::ZNTMetadataElementList identifiers = set->identifier();
    const ZNTMetadataLib::ZNTMetadataElementList subjects = set->subject();
    ZNTMetadataLib::ZNTMetadataElementList elements;
    // What is made from an element takes its place, so the order of the set is kept. as_const
    // keeps the loop from detaching the shared list.
    for (const ZNTMetadataElementRef& element : std::as_const(set->elements())) {
        if (identifiers.contains(element))
            elements += opfIdentifiers({element});
        else if (subjects.contains(element))
            elements += opfSubjects({element});
        else
            elements.append(element);
    }
    // The list has to be replaced before the descriptions are set; done afterwards it would undo
    // their place at the end.
    set->elements() = elements;
    // Descriptions go last and as plain text: a description may be stored as RTF.
    const ZNTMetadataLib::ZNTMetadataElementList descriptions = set->description();
    for (const ZNTMetadataElementRef& description : descriptions) {
        const QString text = ZNTMetadataElement::valueText(description->value());
        // RTF ends its last paragraph with a mark that plain text does not need.
        description->setValue(RtfReader::isRtf(text) ? RtfReader::toPlainText(text).trimmed() : text);
    }
    set->setDescription(descriptions);
    metadata->setDcElements(set);

    if (!coverFileName.isEmpty()) {
        // For "img/my cover.jpg" the href is "img/my%20cover.jpg": the slash is kept, the blank
        // encoded, and hrefPath decodes it again. The title is the name up to its first dot.
        auto guide = std::make_shared<ZNTOPFLib::ZNTOPFGuide>();
        guide->elements().append(std::make_shared<ZNTMetadataElement>(
            QStringLiteral("reference"), QVariant(),
            QList<Pair>{Pair(QStringLiteral("type"), QStringLiteral("cover")),
                        Pair(QStringLiteral("title"), coverFileName.section(QLatin1Char('.'), 0, 0)),
                        Pair(QStringLiteral("href"),
                             QString::fromLatin1(QUrl::toPercentEncoding(coverFileName, "/")))}));
        package.setGuide(guide);
    }
}

} // namespace

bool bookMetadataToOPFFile(const ZNTEBook& book, const FolderItem& file, const QString& coverFileName)
{
    if (file.isNull())
        return false;
    ZNTOPFLib::ZNTOPFPackage package;
    fillOPFPackage(package, book, coverFileName);
    return package.write(file);
}

std::optional<QByteArray> bookMetadataToOPFBytes(const ZNTEBook& book, const QString& coverFileName)
{
    ZNTOPFLib::ZNTOPFPackage package;
    fillOPFPackage(package, book, coverFileName);
    return package.toBytes();
}

bool bookMetadataFromOPFFile(ZNTEBook& book, const FolderItem& file)
{
    if (file.isNull() || !file.isFile())
        return false;
    const ZNTOPFLib::ZNTOPFPackage package(file);
    if (!package.isValid())
        return false;
    const std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> metadata = package.metaData();
    if (!metadata)
        return false;
    // The element set may give a series from a collection; the meta entries are read after it, so
    // a series entry of theirs wins.
    bookMetadataFromDCElements(book, metadata->dcElements(), metadata->elements());
    readMetaEntries(book, metadata->elements());
    // References in the guide are relative to the folder of the OPF file.
    readCover(book, package.guide(), file.parent());
    book.setMetadataSourceType(kSourceTypeOPFFile);
    return true;
}

} // namespace ZNTEBookLib
