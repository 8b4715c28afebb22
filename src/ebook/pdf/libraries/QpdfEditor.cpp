// Compiled as C++17 (see ebook/pdf/QpdfDocument.h): nothing of the
// project's own C++20 headers is included here.
#include "ebook/pdf/libraries/QpdfEditor.h"

#include <QFile>

// Only the std::shared_ptr forms of qpdf are used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <iterator>
#include <vector>

namespace ZNTPDFLib {

namespace {

// The index is the box number that pageBox() and setPageBox() take: 0 is the media box, 4 the art
// box. The order must match the cases in pageBox().
const char* const kBoxKeys[] = {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"};

// The pages in document order, as a snapshot: after a page is added or removed, positions must be
// looked up in a new list. May throw; callers catch.
std::vector<QPDFPageObjectHelper> pagesOf(QPDF& q)
{
    return QPDFPageDocumentHelper(q).getAllPages();
}

// PDF's y axis points up, so top() holds the lower edge and bottom() the upper one: [0 0 612 792]
// gives left 0, top 0, right 612, bottom 792. Anything but an array of four numbers gives a null
// rectangle.
QRectF rectangleOf(QPDFObjectHandle box)
{
    if (!box.isRectangle())
        return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized();
}

// The inverse of rectangleOf(): top() goes out as the lower edge, bottom() as the upper.
QPDFObjectHandle::Rectangle rectangleFor(const QRectF& r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// "D:YYYYMMDDHHmmSS+HH'mm'", as the format spells dates.
std::string pdfDate(const QDateTime& when)
{
    // Minutes east of UTC. The digits below are when's own local time, so the two belong together.
    const int offset = when.offsetFromUtc() / 60;
    QString text = QStringLiteral("D:") + when.toString(QStringLiteral("yyyyMMddHHmmss"));
    if (offset == 0) {
        text += QLatin1Char('Z');
    } else {
        // The sign is written apart, so the division and remainder must work on a positive number:
        // -210 minutes gives -03'30', 330 gives +05'30'.
        const int minutes = qAbs(offset);
        text += QString::asprintf("%c%02d'%02d'", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text.toStdString();
}

// Runs the writer into memory. The output must be set before write(), and the buffer can be
// fetched only after it. The bytes are copied, since the buffer goes when this returns. Exceptions
// pass to the caller.
QByteArray writtenBytes(QPDFWriter& writer)
{
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// Entries a reader shows when every open entry is open.
int visibleBelow(const QList<QpdfDocument::OutlineEntry>& entries)
{
    // A closed entry counts as one, whatever lies below it: an open entry with three closed
    // children, then a closed entry with four, give 1 + 3 + 1 = 5.
    int count = 0;
    for (const QpdfDocument::OutlineEntry& entry : entries)
        count += 1 + (entry.open ? visibleBelow(entry.children) : 0);
    return count;
}

// Turns the nested entry lists into the linked dictionaries of a PDF outline. The page list is
// taken once, for all levels.
struct OutlineWriter {
    QPDF& q;
    std::vector<QPDFPageObjectHelper> pages;

    // Links the entries as children of parentObject (/First, /Last, and /Prev and /Next between
    // neighbours), then does the same for each entry's own children. parentObject must be
    // indirect, because the children refer back to it through /Parent.
    void writeChildren(QPDFObjectHandle parentObject, const QList<QpdfDocument::OutlineEntry>& entries)
    {
        QPDFObjectHandle previous;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QpdfDocument::OutlineEntry& entry = entries[i];
            // Indirect, as its parent, neighbours and children all refer to it. The handle shares
            // the object, so keys set after it is linked still reach the document.
            QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(entry.title.toStdString()));
            item.replaceKey("/Parent", parentObject);
            // Pages count from 0 here. An entry whose page is negative or past the end keeps its
            // title but gets no destination.
            if (entry.page >= 0 && size_t(entry.page) < pages.size()) {
                QPDFObjectHandle dest = QPDFObjectHandle::newArray();
                dest.appendItem(pages[size_t(entry.page)].getObjectHandle());
                dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
                dest.appendItem(QPDFObjectHandle::newReal(entry.point.x(), 2));
                dest.appendItem(QPDFObjectHandle::newReal(entry.point.y(), 2));
                // A null zoom in /XYZ leaves the reader's zoom as it is.
                dest.appendItem(QPDFObjectHandle::newNull());
                item.replaceKey("/Dest", dest);
            }
            if (i == 0)
                parentObject.replaceKey("/First", item);
            else {
                item.replaceKey("/Prev", previous);
                previous.replaceKey("/Next", item);
            }
            if (!entry.children.isEmpty()) {
                writeChildren(item, entry.children);
                // The sign of /Count tells whether the entry is open: with three closed children
                // it is 3 when open, -3 when closed. An entry without children gets no /Count.
                const int below = visibleBelow(entry.children);
                item.replaceKey("/Count", QPDFObjectHandle::newInteger(entry.open ? below : -below));
            }
            previous = item;
        }
        // Still uninitialized only when the list was empty; then neither /First nor /Last is
        // written.
        if (previous.isInitialized())
            parentObject.replaceKey("/Last", previous);
    }
};

} // namespace

// Constructor and destructor are defined here because the header only declares QPDF, and
// unique_ptr needs the whole type to delete it.
QpdfEditor::QpdfEditor() = default;
QpdfEditor::~QpdfEditor() = default;

// A path that is not empty wins over bytes. Every failure, a wrong password included, ends as
// nullptr.
std::unique_ptr<QpdfDocument> QpdfEditor::open(const QString& path, const QByteArray& bytes,
                                               const std::optional<QByteArray>& password)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<QpdfEditor> document(new QpdfEditor);
    document->mQpdf = std::make_unique<QPDF>();
    QPDF& q = *document->mQpdf;
    // Set before the document is read, since reading a damaged one is what raises warnings, and
    // qpdf would print them.
    q.setSuppressWarnings(true);
    // Null when no password was given, which differs from an empty one. It points into the
    // caller's password, which outlives the calls below.
    const char* secret = password ? password->constData() : nullptr;
    try {
        if (!path.isEmpty()) {
            q.processFile(QFile::encodeName(path).constData(), secret);
        } else {
            // The member must hold the bytes before qpdf gets their address, and must not change
            // while the document is open.
            document->mBytes = bytes;
            q.processMemoryFile("document", document->mBytes.constData(), size_t(document->mBytes.size()), secret);
        }
        // Pages given to other documents are copied at once, so this one may go first.
        q.setImmediateCopyFrom(true);
    } catch (const std::exception&) {
        return nullptr;
    }
    return document;
}

// -1 when the page tree cannot be read, which sets it apart from a count of 0.
int QpdfEditor::pageCount()
{
    try {
        return int(pagesOf(*mQpdf).size());
    } catch (const std::exception&) {
        return -1;
    }
}

std::optional<QByteArray> QpdfEditor::metadataStream()
{
    try {
        QPDFObjectHandle metadata = mQpdf->getRoot().getKey("/Metadata");
        if (!metadata.isStream())
            return std::nullopt;
        // Undoes general filters such as Flate, so the caller gets the plain metadata. Data that
        // cannot be decoded throws and gives nullopt.
        const std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_generalized);
        return QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// With keepEncryption false an encrypted document is written without encryption. A failure gives
// empty bytes.
QByteArray QpdfEditor::write(bool keepEncryption)
{
    try {
        QPDFWriter writer(*mQpdf);
        writer.setPreserveEncryption(keepEncryption);
        return writtenBytes(writer);
    } catch (const std::exception&) {
        return {};
    }
}

// position counts from 0. One out of range makes at() throw, and so does a negative one, which
// becomes a huge size_t; the result is then nullopt. The other methods that look up a page rely on
// at() in the same way.
std::optional<QByteArray> QpdfEditor::onePageDocument(int position)
{
    try {
        QPDF single;
        single.emptyPDF();
        // The page is copied with everything it refers to: resources and annotations.
        QPDFPageDocumentHelper(single).addPage(pagesOf(*mQpdf).at(size_t(position)), false);
        QPDFWriter writer(single);
        return writtenBytes(writer);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// For each value a date wins over a text, and a value with neither removes its key. Values are
// applied in turn, so after a failure the earlier ones stay set.
bool QpdfEditor::setInfo(const QList<InfoValue>& values)
{
    try {
        QPDFObjectHandle trailer = mQpdf->getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        // A missing /Info reads as a null object, so it is created here and hung on the trailer
        // before any value goes in.
        if (!info.isDictionary()) {
            info = mQpdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        for (const InfoValue& value : values) {
            // The caller's keys come without the slash that a PDF name has: Title becomes /Title.
            const std::string key = "/" + value.key.toStdString();
            if (value.date)
                info.replaceKey(key, QPDFObjectHandle::newString(pdfDate(*value.date)));
            else if (value.text)
                info.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.text->toStdString()));
            else
                info.removeKey(key);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Copies page source of from in front of page before, both counted from 0; a negative before
// appends. A before equal to the page count is out of range and gives false.
bool QpdfEditor::insertPage(QpdfDocument& from, int source, int before)
{
    try {
        QPDFPageDocumentHelper pages(*mQpdf);
        // The cast is unchecked: from must really be a QpdfEditor.
        QPDFPageObjectHelper page = pagesOf(*static_cast<QpdfEditor&>(from).mQpdf).at(size_t(source));
        if (before < 0)
            pages.addPage(page, false);
        else
            pages.addPageAt(page, true, pagesOf(*mQpdf).at(size_t(before)));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool QpdfEditor::removePage(int position)
{
    try {
        QPDFPageDocumentHelper(*mQpdf).removePage(pagesOf(*mQpdf).at(size_t(position)));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Swaps two different pages by moving each into the other's place. With A B C D, first 1 and
// second 3: D is taken out (A B C), put before B (A D B C), B is taken out (A D C) and appended (A
// D C B).
bool QpdfEditor::exchangePages(int first, int second)
{
    try {
        QPDFPageDocumentHelper helper(*mQpdf);
        // These handles name the pages themselves, so they stay good while positions shift.
        std::vector<QPDFPageObjectHelper> pages = pagesOf(*mQpdf);
        QPDFPageObjectHelper firstPage = pages.at(size_t(first)), secondPage = pages.at(size_t(second));
        // Take the later page out first, so the earlier one's place stands.
        helper.removePage(secondPage);
        helper.addPageAt(secondPage, true, firstPage);
        helper.removePage(firstPage);
        // A new list, because the old one still shows the order before the moves.
        pages = pagesOf(*mQpdf);
        // One page is out at this point, so a second that was the last position now equals the
        // size, and the page has to be appended.
        if (second < int(pages.size()))
            helper.addPageAt(firstPage, true, pages.at(size_t(second)));
        else
            helper.addPage(firstPage, false);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A box the page lacks is answered by its fallback: the crop box by the media box, the other three
// by the crop box. The false arguments keep the lookup from writing anything into the page. An
// unknown box or position gives a null rectangle.
QRectF QpdfEditor::pageBox(int position, int box)
{
    try {
        QPDFPageObjectHelper page = pagesOf(*mQpdf).at(size_t(position));
        switch (box) {
        case 0: return rectangleOf(page.getMediaBox());
        case 1: return rectangleOf(page.getCropBox(false, false));
        case 2: return rectangleOf(page.getBleedBox(false, false));
        case 3: return rectangleOf(page.getTrimBox(false, false));
        case 4: return rectangleOf(page.getArtBox(false, false));
        default: break;
        }
    } catch (const std::exception&) {
    }
    return {};
}

// Sets the key on the page's own dictionary, so a box inherited from the page tree is overridden
// for this page alone.
bool QpdfEditor::setPageBox(int position, int box, const QRectF& rect)
{
    if (box < 0 || box >= int(std::size(kBoxKeys)))
        return false;
    try {
        QPDFPageObjectHelper page = pagesOf(*mQpdf).at(size_t(position));
        page.getObjectHandle().replaceKey(kBoxKeys[box], QPDFObjectHandle::newFromRectangle(rectangleFor(rect)));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

int QpdfEditor::pageRotation(int position)
{
    try {
        // Looks through the page's ancestors too, as /Rotate may be inherited. The value comes
        // back as stored, without being brought into 0 to 359.
        QPDFObjectHandle rotate = pagesOf(*mQpdf).at(size_t(position)).getAttribute("/Rotate", false);
        return rotate.isInteger() ? rotate.getIntValueAsInt() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Writes degrees as given, on the page itself, where it overrides an inherited rotation. The
// format takes multiples of 90.
bool QpdfEditor::setPageRotation(int position, int degrees)
{
    try {
        pagesOf(*mQpdf).at(size_t(position)).getObjectHandle().replaceKey("/Rotate",
                                                                          QPDFObjectHandle::newInteger(degrees));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Replaces the whole outline; an empty list removes it.
bool QpdfEditor::setOutline(const QList<OutlineEntry>& entries)
{
    try {
        QPDFObjectHandle root = mQpdf->getRoot();
        if (entries.isEmpty()) {
            root.removeKey("/Outlines");
            return true;
        }
        QPDFObjectHandle outlines = mQpdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
        outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        OutlineWriter{*mQpdf, pagesOf(*mQpdf)}.writeChildren(outlines, entries);
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(visibleBelow(entries)));
        // Attached last, so that a failure while building leaves the document's former outline in
        // place.
        root.replaceKey("/Outlines", outlines);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace ZNTPDFLib
