/*
 * Makes the input files and the surroundings for import pane tests: EPUB and PDF files written to
 * disk, an application environment with its own documents folder, and a fixture that shows a pane
 * and waits on it. EPUB parts go from strings through zipOf, which relies on crc32Of, put16 and
 * put32, into one file. SetUp installs environment, shell, duplicates manager and parent window in
 * an order that TearDown undoes backwards. open() and listItems() set the guarded pointer `pane`,
 * which the waiting, selecting and reading helpers then share.
 */
#include "ImportPaneTestSupport.h"

#include "model/book/BookFileFixtures.h"

#include "core/Variant.h"
#include "staging/DBResourceForImport.h"
#include "model/book/AppBookReaders.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/gui/ZNTCoreList.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace {

// The CRC-32 that zip requires: it starts from all ones and is inverted at the end. The text
// "123456789" gives 0xCBF43926, and empty data gives 0.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte such as 0x80 would otherwise be
        // sign-extended and flip the upper 24 bits as well.
        crc ^= quint8(c);
        // One step per bit. 0 - (crc & 1) is all ones when the low bit is set and zero when not,
        // so the polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, as zip wants on any machine: 0x0021 becomes the bytes 21 00.
void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

// The low half goes first, so 0x04034b50 comes out as 50 4B 03 04, the "PK" mark that opens a zip
// entry.
void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// A zip of stored entries, in order.
QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    QByteArray out;
    // Central directory records are gathered here while the entries are written, because they have
    // to follow the last entry.
    QByteArray directory;
    for (const auto& [name, data] : entries) {
        // Taken before the entry's header is written: the directory record needs the position of
        // that header. The first entry has offset 0.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32Of(data);
        put32(out, 0x04034b50);
        put16(out, 10);
        put16(out, 0);
        put16(out, 0);                               // stored
        put16(out, 0);
        // The DOS date for 1 January 1980. Being fixed, it keeps the archive independent of the
        // clock.
        put16(out, 0x21);
        put32(out, crc);
        // Compressed and plain size are equal, since stored data is not compressed.
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out.append(name).append(data);

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 10);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint16(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory.append(name);
    }
    // The end record must tell where the directory begins, so this is read before the directory is
    // appended.
    const quint32 start = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count stands twice, for this disk and for the whole archive; a single-file zip has the
    // same number in both.
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, start);
    put16(out, 0);
    return out;
}

QByteArray jpegCover()
{
    // One flat colour, encoded in memory. The JPEG format comes from Qt's image plugins; if saving
    // fails, the bytes do not form a usable cover.
    QImage picture(60, 90, QImage::Format_RGB32);
    picture.fill(QColor(0x33, 0x66, 0x99));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

class LibraryEnvironment : public AppModelEnvironment {
public:
    explicit LibraryEnvironment(const QString& folder) : mFolder(folder) {}
    // Only the documents folder is replaced; whatever else is asked of the environment is answered
    // by the base class.
    FolderItem documentsFolder() const override { return mFolder; }

private:
    FolderItem mFolder;
};

// What SetUp found installed, kept for TearDown to put back. It is shared by the whole file, so it
// serves one running fixture at a time.
std::shared_ptr<const AppModelEnvironment> gPreviousEnvironment;

} // namespace

QString writeEpub(const QString& path, const QString& title, const QStringList& authors, bool withCover,
                  const QString& language)
{
    QByteArray creators;
    for (const QString& author : authors)
        creators += "<dc:creator>" + author.toHtmlEscaped().toUtf8() + "</dc:creator>";
    // Titles and authors are escaped so that "&" or "<" keeps the XML well formed. The identifier
    // is a hash of the path, so two files with the same title normally still differ in it.
    const QByteArray opf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package version=\"2.0\" xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"id\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">"
        "<dc:title>" + title.toHtmlEscaped().toUtf8() + "</dc:title>" + creators +
        (language.isEmpty() ? QByteArray() : "<dc:language>" + language.toUtf8() + "</dc:language>") +
        "<dc:identifier id=\"id\">urn:uuid:" + QByteArray::number(qHash(path), 16) +
        "</dc:identifier>" + (withCover ? QByteArray("<meta name=\"cover\" content=\"cover\"/>") : QByteArray()) +
        "</metadata><manifest><item id=\"text\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/>" +
        (withCover ? QByteArray("<item id=\"cover\" href=\"cover.jpg\" media-type=\"image/jpeg\"/>") : QByteArray()) +
        "</manifest><spine><itemref idref=\"text\"/></spine></package>\n";
    const QByteArray container =
        "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>\n";
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            "<head><title>t</title></head><body><p>" + title.toHtmlEscaped().toUtf8() + "</p></body></html>\n";
    // EPUB wants "mimetype" as the first entry and uncompressed; zipOf keeps this order and stores
    // everything.
    QList<std::pair<QByteArray, QByteArray>> entries = {{"mimetype", "application/epub+zip"},
                                                       {"META-INF/container.xml", container},
                                                       {"OEBPS/content.opf", opf},
                                                       {"OEBPS/text.xhtml", text}};
    if (withCover)
        entries.append({"OEBPS/cover.jpg", jpegCover()});
    QDir().mkpath(QFileInfo(path).path());
    // An existing file at the path is overwritten; one that cannot be opened gives an empty string
    // instead of the path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(zipOf(entries));
    return path;
}

QString writePdf(const QString& path, const QString& title, const QString& language)
{
    // Metadata in XMP alone: readers take it when the Info dictionary is empty.
    const QByteArray xmp =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + title.toHtmlEscaped().toUtf8() + "</rdf:li></rdf:Alt></dc:title>"
        "<dc:language><rdf:Bag><rdf:li>" + language.toUtf8() + "</rdf:li></rdf:Bag></dc:language>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    QDir().mkpath(QFileInfo(path).path());
    // An empty answer from the fixture writer counts as success.
    return BookFileFixtures::writePdf(path, Dictionary::create(), xmp).isEmpty() ? path : QString();
}

// ---- Fixture

void ImportPaneTest::SetUp()
{
    RecordsTest::SetUp();
    ASSERT_TRUE(mSources.isValid());
    AppBookReaders::installStandardReaders();
    gPreviousEnvironment = AppModelEnvironment::install(std::make_shared<LibraryEnvironment>(folder()));
    shell = std::make_unique<QuietShell>(QStringLiteral("importBooks"));
    shell->prefs.setCopyFiles(true);
    duplicates = std::make_unique<CancellingDuplicates>();
    parent = std::make_unique<QWidget>();
    parent->resize(1000, 700);
    parent->show();
}

void ImportPaneTest::TearDown()
{
    if (pane && pane->window())
        pane->window()->close();
    // Closing may already have deleted the pane. The guarded pointer is then null, and deleting
    // null does nothing.
    delete pane.data();
    // Lets events queued by the closing run while the shell and the parent still exist.
    QApplication::processEvents();
    parent.reset();
    duplicates.reset();
    shell.reset();
    AppModelEnvironment::install(gPreviousEnvironment);
    RecordsTest::TearDown();
}

BooksImportView* ImportPaneTest::open(ImportSource source, const ImportRequest::Source& data)
{
    // A former pane is only forgotten here, not deleted, so a test that needs several deletes each
    // one first.
    pane = new BooksImportView(db);
    pane->display(ImportRequest{source, data}, parent.get(), QSize(900, 525), true);
    return pane;
}

bool ImportPaneTest::waitForTasks(int ended)
{
    // `ended` is a total for the pane, not a number of further tasks: after waiting for 1, the
    // next wait asks for 2. A pane that was deleted meanwhile also ends the wait, hence the null
    // check first.
    return QTest::qWaitFor([&] { return !pane || pane->isClosed() || (pane->tasksEnded() >= ended && !pane->isTaskRunning()); },
                           20000);
}

bool ImportPaneTest::waitClosed()
{
    return QTest::qWaitFor([&] { return !pane || pane->isClosed(); }, 20000);
}

QStringList ImportPaneTest::rowTitles() const
{
    // A pane that is gone gives an empty list.
    QStringList titles;
    for (int row = 0; pane && row < pane->controls().list->count(); ++row)
        titles.append(pane->itemAt(row)->title());
    return titles;
}

QStringList ImportPaneTest::storedTitles() const
{
    QStringList titles;
    for (const QVariant& title : column(QStringLiteral("SELECT title FROM resource ORDER BY id")))
        titles.append(title.toString());
    return titles;
}

QString bookTypeLabel(const char* code)
{
    // Tests take labels from here because these are localized texts, not the codes.
    return AppModelEnvironment::shared()->localizedLists().bookLabelForType(QString::fromLatin1(code));
}

QStringList pairTexts(const QList<Pair>& pairs)
{
    // A pair of isbn and 123 reads "isbn|123"; a null right side leaves "isbn|".
    QStringList out;
    for (const Pair& pair : pairs)
        out.append(pair.left.toString() + QLatin1Char('|') + pair.right.toString());
    return out;
}

void ImportPaneTest::listItems(const QList<DBResourceForImportRef>& items, QSize size)
{
    pane = new BooksImportView(db);
    pane->resize(size);
    pane->show();
    // Items enter directly as found ones, so no import source is scanned.
    for (const DBResourceForImportRef& item : items)
        pane->p_threadItemFound(item);
    // A failed assertion ends only this helper; the calling test goes on.
    ASSERT_EQ(pane->controls().list->count(), items.size());
}

void ImportPaneTest::selectRows(const QList<int>& rows)
{
    // Each row is set on or off, so nothing of an earlier selection remains.
    for (int row = 0; row < pane->controls().list->count(); ++row)
        pane->controls().list->setSelected(row, rows.contains(row));
    // The pane must first see the new selection; otherwise the wait could end at once, before any
    // loading had begun.
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isLoadingItems() && !pane->isTransitioning(); }, 20000));
}

DBResourceForImportRef ImportPaneTest::listedAfterFilter(const QString& uid)
{
    // Refilling the list shows what the session kept, which may differ from the objects a test
    // holds. An unknown uid gives null.
    pane->p_booksForKey(QString());
    for (int row = 0; row < pane->controls().list->count(); ++row) {
        if (pane->itemAt(row)->uid() == uid)
            return pane->itemAt(row);
    }
    return nullptr;
}
