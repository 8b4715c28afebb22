#pragma once
// Book files made by the import tests: EPUBs whole or damaged in the ways
// that matter to discovery, written where a test wants them; the fixture of
// a test with a folder of its own; a finder run to its end; the titles of
// items.
#include "core/ZNTTypedGUIThread.h"
#include "staging/AppBooksFinderReport.h"
#include "staging/DBResourceForImport.h"
#include "ebook/extraction/EpubWriter.h"
#include "model/book/AppBookReaders.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace importfixtures {

enum class Epub {
    Whole,
    Truncated,           // cut short: no central directory
    EscapingContainer,   // the container names a package outside itself
    PasswordLocked,      // every entry flagged as encrypted with a password
    PublisherProtected,  // content under a publisher's scheme, metadata plain
};

inline QByteArray epubBytes(const QString& title, Epub kind = Epub::Whole)
{
    EpubWriter writer;
    writer.add(QStringLiteral("mimetype"), "application/epub+zip");
    const QString package =
        kind == Epub::EscapingContainer ? QStringLiteral("../content.opf") : QStringLiteral("OEBPS/content.opf");
    writer.add(QStringLiteral("META-INF/container.xml"),
               QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                              "<rootfiles><rootfile full-path=\"%1\" media-type=\"application/oebps-package+xml\"/>"
                              "</rootfiles></container>\n")
                   .arg(package)
                   .toUtf8());
    writer.add(QStringLiteral("OEBPS/content.opf"),
               QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">"
                              "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                              "<dc:title>%1</dc:title><dc:identifier id=\"id\">urn:test:%1</dc:identifier>"
                              "<dc:language>en</dc:language></metadata>"
                              "<manifest><item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                              "<spine><itemref idref=\"c1\"/></spine></package>\n")
                   .arg(title.toHtmlEscaped())
                   .toUtf8());
    if (kind == Epub::PublisherProtected) {
        writer.add(QStringLiteral("META-INF/encryption.xml"),
                   "<?xml version=\"1.0\"?><encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                   "<EncryptedData xmlns=\"http://www.w3.org/2001/04/xmlenc#\"><CipherData>"
                   "<CipherReference URI=\"OEBPS/c1.xhtml\"/></CipherData></EncryptedData></encryption>");
        writer.add(QStringLiteral("OEBPS/c1.xhtml"), QByteArray("\x8f\x11\xa0\x7f\x03\xe2 scrambled", 17));
    } else {
        writer.add(QStringLiteral("OEBPS/c1.xhtml"),
                   "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Text.</p></body></html>");
    }
    std::optional<QByteArray> bytes = writer.finish();
    EXPECT_TRUE(bytes.has_value());
    if (!bytes)
        return {};
    if (kind == Epub::Truncated) // cut inside the last entry: no central directory, the entry short
        return bytes->left(bytes->indexOf(QByteArray("PK\x01\x02", 4)) - 8);
    if (kind == Epub::PasswordLocked) {
        // Flag bit 0 of every local header (offset 6) and central header (offset 8).
        for (const auto& [signature, offset] : {std::pair{QByteArray("PK\x03\x04", 4), 6},
                                                std::pair{QByteArray("PK\x01\x02", 4), 8}}) {
            for (qsizetype at = bytes->indexOf(signature); at >= 0; at = bytes->indexOf(signature, at + 4))
                (*bytes)[at + offset] = char((*bytes)[at + offset] | 1);
        }
    }
    return *bytes;
}

inline QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    out.write(bytes);
    return path;
}

// An EPUB whose title is its file's base name ("a.epub" is titled "a").
inline QString writeEpub(const QString& path, Epub kind = Epub::Whole)
{
    return writeBytes(path, epubBytes(QFileInfo(path).completeBaseName(), kind));
}

// Runs a finder (a folder walk, a file search) to its end on this thread's
// event loop: each report goes to report, in order.
using FinderThread = ZNTCoreThreadLib::ZNTTypedGUIThread<AppBooksFinder::Report>;
inline void runToEnd(FinderThread& thread, const std::function<void(const AppBooksFinder::Report&)>& report)
{
    QEventLoop loop;
    thread.reportHandler = report;
    thread.finishedHandler = [&] { loop.quit(); };
    thread.killedHandler = [&] { loop.quit(); };
    thread.start();
    loop.exec();
    // The last report is queued just before the run's thread ends, and the
    // setters refuse while it runs: a caller that sets them next waits for the end.
    thread.wait();
}

// The items' titles, in order.
inline QStringList titles(const QList<DBResourceForImportRef>& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(item->title());
    return out;
}

// A test with a folder of its own (root, files named below it by path())
// and the standard book readers.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppBookReaders::installStandardReaders();
        ASSERT_TRUE(root.isValid());
    }
    QString path(const QString& relative) const { return root.path() + u'/' + relative; }

    QTemporaryDir root;
};

} // namespace importfixtures
