#include "ebook/formats/ZNTEBookPDF.h"

#include "core/ZNTException.h"
#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/metadata/XmlNode.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImageWriter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace ZNTEBookLib {

namespace {

using FormatRecords::trimmedPieces;
using ZNTMetadataLib::XmlNodeRef;

constexpr QLatin1String kDublinCore{"http://purl.org/dc/elements/1.1/"};
constexpr QLatin1String kPdfSchema{"http://ns.adobe.com/pdf/1.3/"};
constexpr QLatin1String kRdf{"http://www.w3.org/1999/02/22-rdf-syntax-ns#"};

QString allText(const XmlNodeRef& node)
{
    if (node->isText())
        return node->text();
    QString text;
    for (const XmlNodeRef& child : node->children())
        text += allText(child);
    return text;
}

// An XMP property's values: the items of its rdf:Alt, rdf:Seq or rdf:Bag,
// else its own text.
QStringList propertyValues(const XmlNodeRef& property)
{
    for (const XmlNodeRef& child : property->children()) {
        if (!child->isElement() || child->namespaceUri() != kRdf)
            continue;
        QStringList items;
        for (const XmlNodeRef& item : child->children()) {
            if (item->isElement() && item->localName() == QLatin1String("li"))
                items.append(allText(item).trimmed());
        }
        return trimmedPieces(items);
    }
    return trimmedPieces({allText(property)});
}

// (namespace, local name) -> values of every rdf:Description below node,
// as child elements or as attributes of the description.
void collectProperties(const XmlNodeRef& node, QHash<QString, QStringList>& out)
{
    if (node->isElement() && node->namespaceUri() == kRdf && node->localName() == QLatin1String("Description")) {
        for (const auto& attribute : node->attributes()) {
            if (!attribute.namespaceUri.isEmpty() && attribute.namespaceUri != kRdf)
                out[attribute.namespaceUri + attribute.localName()] += trimmedPieces({attribute.value});
        }
        for (const XmlNodeRef& child : node->children()) {
            if (child->isElement())
                out[child->namespaceUri() + child->localName()] += propertyValues(child);
        }
        return;
    }
    for (const XmlNodeRef& child : node->children())
        collectProperties(child, out);
}

// (namespace, local name) -> values of the XMP packet's descriptions; empty
// for no packet or one that is no XML.
QHash<QString, QStringList> xmpProperties(const QString& packet)
{
    QHash<QString, QStringList> properties;
    if (packet.isEmpty())
        return properties;
    if (const XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(packet))
        collectProperties(document, properties);
    return properties;
}

QByteArray quickPng(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(90);   // light compression: rendering, not the file, should cost the time
    return writer.write(picture) ? bytes : QByteArray();
}

} // namespace

ZNTEBookPDF::ZNTEBookPDF()
{
    FormatRecords::beginRecord(*this, QStringLiteral("pdf"), FormatRecords::kTypePDF);
}

bool ZNTEBookPDF::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void ZNTEBookPDF::p_parseMetaInfo()
{
    setType(FormatRecords::kTypePDF);
    mLocked = false;
    mOpened.reset();
    const ConsumerRef consumer = archiveConsumer();
    auto opened = std::make_shared<ZNTPDFLib::ZNTPDFDocument>(consumer ? consumer->source() : FolderItem());
    const ZNTPDFLib::ZNTPDFDocument& document = *opened;
    if (!document.isValid()) {
        libraryError = document.error();
    } else {
        mLocked = document.locked();
        setNumberOfPages(document.pageCount());
        const Dictionary info = document.metaInfo();
        if (!info.isNull() && !info.keys().isEmpty()) {
            setTitle(info.value(QStringLiteral("Title")).toString());
            const QVariant author = info.value(QStringLiteral("Author"));
            if (author.isValid())
                setAuthors(FormatRecords::authorsFromField(author.toString()));
            const QVariant keywords = info.value(QStringLiteral("Keywords"));
            if (keywords.isValid())
                setKeywords(FormatRecords::keywordsFromField(keywords.toString()));
            setCategory(info.value(QStringLiteral("Subject")).toString());
            // The day as written, in the zone the date names, wherever it is read.
            const QDateTime created = info.value(QStringLiteral("CreationDate")).toDateTime();
            if (created.isValid())
                setPubblicationDate(created.date());
            // "Creator" names the program that made the original (a word
            // processor, a converter), never a publisher: only the XMP
            // packet's dc:publisher is one. Only a catalogue needs it: a
            // record to be read does not open the packet's copy of the
            // document for it (half the time a long document takes to show).
            if (!isForReading()) {
                if (const QStringList publishers = xmpProperties(document.xmpPacket()).value(kDublinCore + QLatin1String("publisher"));
                    !publishers.isEmpty())
                    setPublisher(publishers.join(QLatin1Char(';')));
            }
        } else {
            pp_readXmp(document.xmpPacket());
        }
    }
    p_resizePictureCache(numberOfPages());
    if (isForReading()) {
        if (document.isValid())
            mOpened = std::move(opened);
        return;
    }
    // The cover from the document open now, not from a second opening.
    if (document.isValid() && numberOfPages() > 0) {
        if (const std::optional<QByteArray> cover = pp_renderPage(document, 1))
            p_cachePicture(0, *cover);
    }
    setCover(page(1));
}

std::optional<QByteArray> ZNTEBookPDF::pp_renderPage(const ZNTPDFLib::ZNTPDFDocument& document, qint64 index)
{
    try {
        const auto pdfPage = document.page(quint32(index));
        if (!pdfPage)
            return std::nullopt;
        const QRectF bounds = pdfPage->bounds(ZNTPDFLib::ZNTPDFPage::mediaBox);
        const QSize size(int(std::trunc(bounds.width())), int(std::trunc(bounds.height())));
        const QImage picture = document.renderPage(quint32(index), size);
        const QByteArray bytes = picture.isNull() ? QByteArray() : quickPng(picture);
        return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
    } catch (const ZNTCoreLib::ZNTException&) {
        return std::nullopt;                         // a page that cannot be had; asked again next time
    }
}

void ZNTEBookPDF::pp_readXmp(const QString& packet)
{
    const QHash<QString, QStringList> properties = xmpProperties(packet);
    if (properties.isEmpty())
        return;
    const auto values = [&](QLatin1String space, const char* name) {
        return properties.value(space + QLatin1String(name));
    };
    if (const QStringList titles = values(kDublinCore, "title"); !titles.isEmpty())
        setTitle(titles.first());
    if (const QStringList creators = values(kDublinCore, "creator"); !creators.isEmpty())
        setAuthors(creators);
    if (const QStringList subjects = values(kDublinCore, "subject"); !subjects.isEmpty())
        setCategory(subjects.join(QLatin1Char(';')));
    if (const QStringList descriptions = values(kDublinCore, "description"); !descriptions.isEmpty())
        setSynopsis(descriptions.first());
    if (const QStringList languages = values(kDublinCore, "language"); !languages.isEmpty())
        setLanguage(languages.first());
    if (const QStringList publishers = values(kDublinCore, "publisher"); !publishers.isEmpty())
        setPublisher(publishers.join(QLatin1Char(';')));
    if (const QStringList keywords = values(kPdfSchema, "Keywords"); !keywords.isEmpty())
        setKeywords(FormatRecords::keywordsFromField(keywords.join(QLatin1Char(';'))));
}

std::optional<QByteArray> ZNTEBookPDF::p_getImage(qint64 index)
{
    const qint64 slot = index - 1;
    if (slot < 0 || slot >= mCachedImages.size())
        return std::nullopt;
    if (std::optional<QByteArray> cached = p_cachedPicture(slot))
        return cached;
    const ConsumerRef consumer = archiveConsumer();
    if (!consumer)
        return std::nullopt;
    // Opened for this page only: no record keeps its file open.
    const std::optional<QByteArray> bytes = pp_renderPage(ZNTPDFLib::ZNTPDFDocument(consumer->source()), index);
    if (bytes)
        p_cachePicture(slot, *bytes);
    return bytes;
}

} // namespace ZNTEBookLib
