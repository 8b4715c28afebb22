#include "ebook/pdf/PdfEngineReaders.h"

#include <QFile>
#include <QPainter>
#include <QStringDecoder>
#include <QTimeZone>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace ZNTPDFLib {

namespace {

// The attributes a document reports, in the order the metaInfo dictionary
// lists them; the last two are dates.
const char* const kInfoKeys[] = {"Title", "Author", "Subject", "Keywords", "Creator", "Producer",
                                 "CreationDate", "ModDate"};
constexpr int kFirstDateKey = 6;

const char* const kBoxKeys[] = {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"};

std::vector<QPDFPageObjectHelper> pagesOf(QPDF& q)
{
    return QPDFPageDocumentHelper(q).getAllPages();
}

QRectF rectangleOf(QPDFObjectHandle box)
{
    if (!box.isRectangle())
        return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized();
}

QPDFObjectHandle::Rectangle rectangleFor(const QRectF& r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// "D:YYYYMMDDHHmmSS+HH'mm'", as the format spells dates.
std::string pdfDate(const QDateTime& when)
{
    const int offset = when.offsetFromUtc() / 60;
    QString text = QStringLiteral("D:") + when.toString(QStringLiteral("yyyyMMddHHmmss"));
    if (offset == 0) {
        text += QLatin1Char('Z');
    } else {
        const int minutes = qAbs(offset);
        text += QString::asprintf("%c%02d'%02d'", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text.toStdString();
}

} // namespace

PdfEngine::PdfEngine() : mReaders(std::make_unique<Readers>()) {}

PdfEngine::~PdfEngine()
{
    pdfGlibRelease(mReaders->glib);
}

std::shared_ptr<PdfEngine> PdfEngine::openFile(const QString& path)
{
    std::shared_ptr<PdfEngine> engine(new PdfEngine);
    engine->mPath = path;
    if (!engine->p_loadReaders())
        return nullptr;
    engine->p_snapshotPermissions();
    return engine;
}

std::shared_ptr<PdfEngine> PdfEngine::openBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    std::shared_ptr<PdfEngine> engine(new PdfEngine);
    engine->mSourceBytes = bytes;
    if (!engine->p_loadReaders())
        return nullptr;
    engine->p_snapshotPermissions();
    return engine;
}

bool PdfEngine::p_loadReaders()
{
    std::unique_ptr<Poppler::Document> doc;
    if (!mWorking.isEmpty())
        doc = Poppler::Document::loadFromData(mWorking);
    else if (!mPath.isEmpty())
        doc = Poppler::Document::load(mPath);
    else
        doc = Poppler::Document::loadFromData(mSourceBytes);
    if (!doc)
        return false;
    doc->setRenderBackend(Poppler::Document::SplashBackend);
    doc->setPaperColor(Qt::white);
    mReaders->poppler = std::move(doc);
    pdfGlibRelease(mReaders->glib);
    mReaders->glib = nullptr;
    mTextCache.clear();
    if (mPageIds.isEmpty() && !mReaders->poppler->isLocked()) {
        const int count = mReaders->poppler->numPages();
        for (int i = 0; i < count; ++i)
            mPageIds.append(mNextPageId++);
    }
    return true;
}

void PdfEngine::p_snapshotPermissions()
{
    // A reopened copy carries no encryption of its own: what the document
    // allows is read once from the original.
    Poppler::Document& doc = *mReaders->poppler;
    // A locked document does not tell; it is encrypted all the same.
    mEncrypted = doc.isEncrypted() || doc.isLocked();
    mAllowsCopying = doc.okToCopy();
    mAllowsPrinting = doc.okToPrint();
}

bool PdfEngine::p_fresh()
{
    if (mStale) {
        const QByteArray bytes = p_write(false);
        if (!bytes.isEmpty()) {
            mWorking = bytes;
            p_loadReaders();
        }
        mStale = false;
    }
    return mReaders->poppler != nullptr;
}

bool PdfEngine::p_editable()
{
    if (mReaders->qpdf)
        return true;
    auto q = std::make_unique<QPDF>();
    q->setSuppressWarnings(true);
    try {
        if (!mPath.isEmpty())
            q->processFile(QFile::encodeName(mPath).constData());
        else
            q->processMemoryFile("document", mSourceBytes.constData(), size_t(mSourceBytes.size()));
        // Pages given to other documents are copied at once, so this one may go first.
        q->setImmediateCopyFrom(true);
        if (int(pagesOf(*q).size()) != mPageIds.size())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    mReaders->qpdf = std::move(q);
    return true;
}

void PdfEngine::p_edited()
{
    mEdited = true;
    mStale = true;
}

QByteArray PdfEngine::p_write(bool keepEncryption)
{
    if (!mReaders->qpdf)
        return {};
    try {
        if (mOutlineChanged)
            p_writeOutline();
        QPDFWriter writer(*mReaders->qpdf);
        writer.setOutputMemory();
        writer.setPreserveEncryption(keepEncryption);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception&) {
        return {};
    }
}

quint64 PdfEngine::pageIdAt(int position) const
{
    return position >= 0 && position < mPageIds.size() ? mPageIds.at(position) : 0;
}

int PdfEngine::positionOfPage(quint64 id) const
{
    return id == 0 ? -1 : int(mPageIds.indexOf(id));
}

bool PdfEngine::isLocked()
{
    return p_fresh() && mReaders->poppler->isLocked();
}

QString PdfEngine::version()
{
    if (!p_fresh())
        return QStringLiteral("0.0");
    const Poppler::Document::PdfVersion v = mReaders->poppler->getPdfVersion();
    return QStringLiteral("%1.%2").arg(v.major).arg(v.minor);
}

bool PdfEngine::unlock(const QString& password)
{
    if (!mEncrypted)
        return false;
    auto q = std::make_unique<QPDF>();
    q->setSuppressWarnings(true);
    const QByteArray secret = password.toUtf8();
    try {
        if (!mPath.isEmpty())
            q->processFile(QFile::encodeName(mPath).constData(), secret.constData());
        else
            q->processMemoryFile("document", mSourceBytes.constData(), size_t(mSourceBytes.size()),
                                 secret.constData());
        q->setImmediateCopyFrom(true);
    } catch (const std::exception&) {
        return false;
    }
    const bool wasLocked = mReaders->poppler->isLocked();
    if (wasLocked) {
        const QByteArray latin = password.toLatin1();
        mReaders->poppler->unlock(latin, latin);
        if (mReaders->poppler->isLocked())
            return false;
        p_snapshotPermissions();
        mEncrypted = true;
    }
    if (!mReaders->qpdf)
        mReaders->qpdf = std::move(q);
    if (wasLocked) {
        // The readers get their text from a decrypted copy, so the password
        // need not be held anywhere; the page list is known from now on.
        const int count = mReaders->poppler->numPages();
        for (int i = 0; i < count; ++i)
            mPageIds.append(mNextPageId++);
        mStale = true;
    }
    return true;
}

Dictionary PdfEngine::info()
{
    Dictionary values = Dictionary::create();
    if (!p_fresh() || mReaders->poppler->isLocked())
        return values;
    Poppler::Document& doc = *mReaders->poppler;
    const QStringList present = doc.infoKeys();
    for (int i = 0; i < int(std::size(kInfoKeys)); ++i) {
        const QString key = QString::fromLatin1(kInfoKeys[i]);
        if (!present.contains(key))
            continue;
        if (i >= kFirstDateKey) {
            const QDateTime when = doc.date(key);
            if (when.isValid())
                values.setValue(key, when);
        } else {
            values.setValue(key, doc.info(key));
        }
    }
    return values;
}

QString PdfEngine::xmpPacket()
{
    if (!p_fresh() || mReaders->poppler->isLocked())
        return {};
    // Poppler hands the packet over as PDFDocEncoding text, which garbles the
    // UTF-8 an XMP packet is written in: its stream's own bytes are decoded
    // here (UTF-16 when a byte-order mark says so).
    if (p_editable()) {
        try {
            QPDFObjectHandle metadata = mReaders->qpdf->getRoot().getKey("/Metadata");
            if (metadata.isStream()) {
                const std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_generalized);
                const QByteArray bytes(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
                QStringDecoder decode(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
                return decode(bytes);
            }
        } catch (const std::exception&) {
            // An unreadable stream: what Poppler makes of it.
        }
    }
    return mReaders->poppler->metadata();
}

bool PdfEngine::setInfo(const Dictionary& values)
{
    if (values.isNull() || !p_editable())
        return false;
    try {
        QPDF& q = *mReaders->qpdf;
        QPDFObjectHandle trailer = q.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        for (int i = 0; i < int(std::size(kInfoKeys)); ++i) {
            const QString key = QString::fromLatin1(kInfoKeys[i]);
            const std::string pdfKey = std::string("/") + kInfoKeys[i];
            const QVariant value = values.value(key);
            if (!value.isValid() || value.isNull()) {
                info.removeKey(pdfKey);
            } else if (i >= kFirstDateKey && value.canConvert<QDateTime>() && value.toDateTime().isValid()) {
                info.replaceKey(pdfKey, QPDFObjectHandle::newString(pdfDate(value.toDateTime())));
            } else {
                info.replaceKey(pdfKey, QPDFObjectHandle::newUnicodeString(value.toString().toStdString()));
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    p_edited();
    return true;
}

std::optional<QByteArray> PdfEngine::currentBytes()
{
    if (mEdited || mOutlineChanged) {
        if (!p_editable())
            return std::nullopt;
        const QByteArray bytes = p_write(true);
        if (bytes.isEmpty())
            return std::nullopt;
        return bytes;
    }
    if (mPath.isEmpty())
        return mSourceBytes;
    QFile file(mPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool PdfEngine::insertPage(int position, PdfEngine& from, quint64 pageId)
{
    const int source = from.positionOfPage(pageId);
    if (source < 0 || position < 0 || position > pageCount() || !p_editable() || !from.p_editable())
        return false;
    try {
        QPDFPageDocumentHelper pages(*mReaders->qpdf);
        QPDFPageObjectHelper page = pagesOf(*from.mReaders->qpdf).at(size_t(source));
        if (position == pageCount())
            pages.addPage(page, false);
        else
            pages.addPageAt(page, true, pagesOf(*mReaders->qpdf).at(size_t(position)));
    } catch (const std::exception&) {
        return false;
    }
    mPageIds.insert(position, mNextPageId++);
    p_edited();
    return true;
}

bool PdfEngine::removePage(int position)
{
    if (position < 0 || position >= pageCount() || !p_editable())
        return false;
    try {
        QPDFPageDocumentHelper(*mReaders->qpdf).removePage(pagesOf(*mReaders->qpdf).at(size_t(position)));
    } catch (const std::exception&) {
        return false;
    }
    mHiddenAnnotations.remove(mPageIds.at(position));
    mPageIds.removeAt(position);
    p_edited();
    return true;
}

bool PdfEngine::exchangePages(int first, int second)
{
    if (first < 0 || second < 0 || first >= pageCount() || second >= pageCount() || !p_editable())
        return false;
    if (first == second)
        return true;
    const int low = std::min(first, second), high = std::max(first, second);
    try {
        QPDFPageDocumentHelper helper(*mReaders->qpdf);
        std::vector<QPDFPageObjectHelper> pages = pagesOf(*mReaders->qpdf);
        QPDFPageObjectHelper lowPage = pages.at(size_t(low)), highPage = pages.at(size_t(high));
        // Take the later page out first, so the earlier one's place stands.
        helper.removePage(highPage);
        helper.addPageAt(highPage, true, lowPage);
        helper.removePage(lowPage);
        pages = pagesOf(*mReaders->qpdf);
        if (high < int(pages.size()))
            helper.addPageAt(lowPage, true, pages.at(size_t(high)));
        else
            helper.addPage(lowPage, false);
    } catch (const std::exception&) {
        return false;
    }
    mPageIds.swapItemsAt(low, high);
    p_edited();
    return true;
}

QRectF PdfEngine::pageBox(quint64 id, Box box)
{
    const int position = positionOfPage(id);
    if (position < 0 || box < MediaBox || box > ArtBox || !p_editable())
        return {};
    try {
        QPDFPageObjectHelper page = pagesOf(*mReaders->qpdf).at(size_t(position));
        switch (box) {
        case MediaBox: return rectangleOf(page.getMediaBox());
        case CropBox: return rectangleOf(page.getCropBox(false, false));
        case BleedBox: return rectangleOf(page.getBleedBox(false, false));
        case TrimBox: return rectangleOf(page.getTrimBox(false, false));
        case ArtBox: return rectangleOf(page.getArtBox(false, false));
        }
    } catch (const std::exception&) {
    }
    return {};
}

bool PdfEngine::setPageBox(quint64 id, Box box, const QRectF& rect)
{
    const int position = positionOfPage(id);
    if (position < 0 || box < MediaBox || box > ArtBox || !rect.normalized().isValid() || !p_editable())
        return false;
    try {
        QPDFPageObjectHelper page = pagesOf(*mReaders->qpdf).at(size_t(position));
        page.getObjectHandle().replaceKey(kBoxKeys[box],
                                          QPDFObjectHandle::newFromRectangle(rectangleFor(rect.normalized())));
    } catch (const std::exception&) {
        return false;
    }
    p_edited();
    return true;
}

int PdfEngine::pageRotation(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_editable())
        return 0;
    try {
        QPDFObjectHandle rotate = pagesOf(*mReaders->qpdf).at(size_t(position)).getAttribute("/Rotate", false);
        return rotate.isInteger() ? rotate.getIntValueAsInt() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

bool PdfEngine::setPageRotation(quint64 id, int degrees)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_editable())
        return false;
    try {
        pagesOf(*mReaders->qpdf).at(size_t(position)).getObjectHandle().replaceKey(
            "/Rotate", QPDFObjectHandle::newInteger(degrees));
    } catch (const std::exception&) {
        return false;
    }
    p_edited();
    return true;
}

std::optional<QByteArray> PdfEngine::onePageDocument(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_editable())
        return std::nullopt;
    try {
        QPDF single;
        single.emptyPDF();
        // The page is copied with everything it refers to: resources and annotations.
        QPDFPageDocumentHelper(single).addPage(pagesOf(*mReaders->qpdf).at(size_t(position)), false);
        QPDFWriter writer(single);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QSizeF PdfEngine::displaySize(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_fresh())
        return {};
    const std::unique_ptr<Poppler::Page> page = mReaders->poppler->page(position);
    return page ? page->pageSizeF() : QSizeF();
}

QString PdfEngine::pageLabel(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_fresh())
        return {};
    const std::unique_ptr<Poppler::Page> page = mReaders->poppler->page(position);
    return page ? page->label() : QString();
}

QImage PdfEngine::render(quint64 id, double dpi, bool antialias)
{
    const int position = positionOfPage(id);
    if (position < 0 || dpi <= 0 || !p_fresh())
        return {};
    Poppler::Document& doc = *mReaders->poppler;
    doc.setRenderHint(Poppler::Document::Antialiasing, antialias);
    doc.setRenderHint(Poppler::Document::TextAntialiasing, antialias);
    doc.setRenderHint(Poppler::Document::HideAnnotations, !annotationsVisible(id));
    const std::unique_ptr<Poppler::Page> page = doc.page(position);
    return page ? page->renderToImage(dpi, dpi) : QImage();
}

void PdfEngine::setAnnotationsVisible(quint64 id, bool visible)
{
    if (!hasPage(id))
        return;
    if (visible)
        mHiddenAnnotations.remove(id);
    else
        mHiddenAnnotations.insert(id, true);
}

} // namespace ZNTPDFLib
