#include "ebook/pdf/PdfEngineReaders.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace ZNTPDFLib {

namespace {

// The attributes a document reports, in the order the metaInfo dictionary
// lists them; the last two are dates.
const char* const kInfoKeys[] = {"Title", "Author", "Subject", "Keywords", "Creator", "Producer",
                                 "CreationDate", "ModDate"};
constexpr int kFirstDateKey = 6;

// The offset from UTC a PDF date was written in, in seconds: what lies
// between the day and time its digits give ("D:20160630221500-04'00'":
// 2016-06-30 22:15) and the moment the library read in it (02:15 UTC the
// next day), so that the day and hour as written come back whatever the
// form of its zone (one without its minutes or apostrophes, a date
// without its seconds, whose zone the library may pass over). None when
// the digits name no day, or name one the library did not read.
std::optional<int> writtenOffset(const QString& date, const QDateTime& read)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(?:D:)?(\\d{4})(\\d{2})?(\\d{2})?(\\d{2})?(\\d{2})?(\\d{2})?"));
    const QRegularExpressionMatch match = form.match(date);
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&match](int n, int absent) { return match.hasCaptured(n) ? match.captured(n).toInt() : absent; };
    const QDateTime written(QDate(field(1, 0), field(2, 1), field(3, 1)), QTime(field(4, 0), field(5, 0), field(6, 0)),
                            Qt::UTC);
    if (!written.isValid())
        return std::nullopt;
    const qint64 seconds = read.secsTo(written);
    // Two digits of hours and of minutes at most: more is a moment read from other digits.
    if (seconds % 60 != 0 || qAbs(seconds) >= 100 * 3600)
        return std::nullopt;
    return int(seconds);
}

} // namespace

PdfEngine::PdfEngine() : mReaders(std::make_unique<Readers>()) {}

PdfEngine::~PdfEngine() = default;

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
    PdfLibraries::Module* libraries = PdfLibraries::Front::loaded();
    if (!libraries)
        return false;
    std::unique_ptr<PdfLibraries::Reader> doc;
    if (!mWorking.isEmpty())
        doc = libraries->openReader(QString(), mWorking);
    else if (!mPath.isEmpty())
        doc = libraries->openReader(mPath, QByteArray());
    else
        doc = libraries->openReader(QString(), mSourceBytes);
    if (!doc)
        return false;
    mDisplaySizes.clear();
    mReaders->poppler = std::move(doc);
    mReaders->text.reset();
    mTextCache.clear();
    if (mPageIds.isEmpty() && !mReaders->poppler->isLocked()) {
        const int count = mReaders->poppler->pageCount();
        for (int i = 0; i < count; ++i)
            mPageIds.append(mNextPageId++);
    }
    return true;
}

void PdfEngine::p_snapshotPermissions()
{
    // A reopened copy carries no encryption of its own: what the document
    // allows is read once from the original.
    const PdfLibraries::Reader& doc = *mReaders->poppler;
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
    std::unique_ptr<QpdfDocument> q = QpdfDocument::open(mPath, mSourceBytes);
    if (!q || q->pageCount() != mPageIds.size())
        return false;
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
    if (!mReaders->qpdf || (mOutlineChanged && !p_writeOutline()))
        return {};
    return mReaders->qpdf->write(keepEncryption);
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
    return mReaders->poppler->version();
}

bool PdfEngine::unlock(const QString& password)
{
    if (!mEncrypted)
        return false;
    std::unique_ptr<QpdfDocument> q = QpdfDocument::open(mPath, mSourceBytes, password.toUtf8());
    if (!q)
        return false;
    const bool wasLocked = mReaders->poppler->isLocked();
    if (wasLocked) {
        const QByteArray latin = password.toLatin1();
        if (!mReaders->poppler->unlock(latin))
            return false;
        p_snapshotPermissions();
        mEncrypted = true;
    }
    if (!mReaders->qpdf)
        mReaders->qpdf = std::move(q);
    if (wasLocked) {
        // The readers get their text from a decrypted copy, so the password
        // need not be held anywhere; the page list is known from now on.
        const int count = mReaders->poppler->pageCount();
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
    const PdfLibraries::Reader& doc = *mReaders->poppler;
    const QStringList present = doc.infoKeys();
    for (int i = 0; i < int(std::size(kInfoKeys)); ++i) {
        const QString key = QString::fromLatin1(kInfoKeys[i]);
        if (!present.contains(key))
            continue;
        if (i >= kFirstDateKey) {
            const QDateTime when = doc.infoDate(key);
            if (!when.isValid())
                continue;
            const std::optional<int> offset = writtenOffset(doc.infoText(key), when);
            const QDateTime written = offset && *offset != 0 ? when.toOffsetFromUtc(*offset) : QDateTime();
            values.setValue(key, written.isValid() ? written : when);
        } else {
            values.setValue(key, doc.infoText(key));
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
    // An edited document's packet is in its editable copy. An unedited one's
    // is read from a copy opened for that alone: the editable copy's check
    // of its pages reads every page of the document (most of the time a
    // long document takes to open), which reading one stream needs not.
    std::unique_ptr<QpdfDocument> reading;
    QpdfDocument* copy = mReaders->qpdf.get();
    if (!copy) {
        reading = QpdfDocument::open(mPath, mSourceBytes);
        copy = reading.get();
    }
    if (copy) {
        if (const std::optional<QByteArray> bytes = copy->metadataStream()) {
            QStringDecoder decode(QStringConverter::encodingForData(*bytes).value_or(QStringConverter::Utf8));
            return decode(*bytes);
        }
        // No stream, or an unreadable one: what Poppler makes of it.
    }
    return mReaders->poppler->metadata();
}

bool PdfEngine::setInfo(const Dictionary& values)
{
    if (values.isNull() || !p_editable())
        return false;
    QList<QpdfDocument::InfoValue> entries;
    for (int i = 0; i < int(std::size(kInfoKeys)); ++i) {
        QpdfDocument::InfoValue entry{kInfoKeys[i], std::nullopt, std::nullopt};
        const QVariant value = values.value(QString::fromLatin1(kInfoKeys[i]));
        if (!value.isValid() || value.isNull()) {
            // none: the entry goes
        } else if (i >= kFirstDateKey && value.canConvert<QDateTime>() && value.toDateTime().isValid()) {
            entry.date = value.toDateTime();
        } else {
            entry.text = value.toString();
        }
        entries.append(entry);
    }
    if (!mReaders->qpdf->setInfo(entries))
        return false;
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
    if (!mReaders->qpdf->insertPage(*from.mReaders->qpdf, source, position == pageCount() ? -1 : position))
        return false;
    mPageIds.insert(position, mNextPageId++);
    p_edited();
    return true;
}

bool PdfEngine::removePage(int position)
{
    if (position < 0 || position >= pageCount() || !p_editable())
        return false;
    if (!mReaders->qpdf->removePage(position))
        return false;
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
    if (!mReaders->qpdf->exchangePages(low, high))
        return false;
    mPageIds.swapItemsAt(low, high);
    p_edited();
    return true;
}

QRectF PdfEngine::pageBox(quint64 id, Box box)
{
    const int position = positionOfPage(id);
    if (position < 0 || box < MediaBox || box > ArtBox || !p_editable())
        return {};
    return mReaders->qpdf->pageBox(position, box);
}

bool PdfEngine::setPageBox(quint64 id, Box box, const QRectF& rect)
{
    const int position = positionOfPage(id);
    if (position < 0 || box < MediaBox || box > ArtBox || !rect.normalized().isValid() || !p_editable())
        return false;
    if (!mReaders->qpdf->setPageBox(position, box, rect.normalized()))
        return false;
    p_edited();
    return true;
}

int PdfEngine::pageRotation(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_editable())
        return 0;
    return mReaders->qpdf->pageRotation(position);
}

bool PdfEngine::setPageRotation(quint64 id, int degrees)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_editable())
        return false;
    if (!mReaders->qpdf->setPageRotation(position, degrees))
        return false;
    p_edited();
    return true;
}

std::optional<QByteArray> PdfEngine::onePageDocument(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_editable())
        return std::nullopt;
    return mReaders->qpdf->onePageDocument(position);
}

QSizeF PdfEngine::displaySize(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_fresh())
        return {};
    if (const auto known = mDisplaySizes.constFind(id); known != mDisplaySizes.cend())
        return *known;
    const QSizeF size = mReaders->poppler->pageSize(position);
    mDisplaySizes.insert(id, size);
    return size;
}

QString PdfEngine::pageLabel(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_fresh())
        return {};
    return mReaders->poppler->pageLabel(position);
}

std::optional<PdfEngine::ReadingSource> PdfEngine::readingSource()
{
    if (!p_fresh())
        return std::nullopt;
    if (!mWorking.isEmpty())
        return ReadingSource{QString(), mWorking};
    if (!mPath.isEmpty())
        return ReadingSource{mPath, QByteArray()};
    return ReadingSource{QString(), mSourceBytes};
}

QImage PdfEngine::render(quint64 id, double dpi, bool antialias)
{
    const int position = positionOfPage(id);
    if (position < 0 || dpi <= 0 || !p_fresh())
        return {};
    return mReaders->poppler->render(position, dpi, antialias, !annotationsVisible(id));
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
