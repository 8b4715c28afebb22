// The summary report of staged books: formats, total size and pages, to the
// character.
#include "reports/BookCoreHTMLReports.h"

#include "core/ZNTDataReference.h"
#include "database/records/DBResourceFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Candidate = BookCoreHTMLReports::ImportCandidate;

// A format record of kilobytes KB; path names its file (none: no file).
DBResourceFormatRef candidateFormat(const char* extension, double kilobytes, const QString& path = QString())
{
    auto row = std::make_shared<DBResourceFormat>();
    row->setFormat(QString::fromLatin1(extension));
    // The length counts in KB here: 2048 is expected in the report as 2.00 MB.
    row->setLength(kilobytes);
    // Without a path no location is set at all, which is the case of a format whose file is
    // unknown.
    if (!path.isEmpty())
        row->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(FolderItem(path), QStringLiteral("urlType")));
    return row;
}

// The frame that the reports share, with formats and size put in. The size brings its own heading,
// and the tail is either empty or the pages with the breaks before them.
QString report(const QString& formats, const QString& size, const QString& tail = QString())
{
    return QStringLiteral("<p align='center'> <strong>Format</strong><br/><br/>") + formats
         + QStringLiteral("<br/><br/>") + size + tail + QStringLiteral(" </p>");
}

// Gives the test two real files in a folder of its own, because a format is shown as a link when
// its file is there.
class ImportCandidatesReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so the rows never meet a
        // missing folder or file.
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"a.epub", "b.epub"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("book");
        }
    }
    // The folder's name differs from run to run, so the expected link is put together here, with
    // the path fully encoded as in the report.
    QString link(const char* name) const
    {
        const QString url = QUrl::fromLocalFile(folder.filePath(QString::fromLatin1(name))).toString(QUrl::FullyEncoded);
        return QStringLiteral("<a href=\"") + url + QStringLiteral("\">EPUB</a>");
    }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
};

} // namespace

TEST_F(ImportCandidatesReport, SumsFormatsSizesAndPages)
{
    // The unit follows the sum of the sizes, not each file: 1000 + 23 = 1023 stays in KB, while
    // 1000 + 24 = 1024 turns into 1.00 MB.
    const QString kb = QStringLiteral("<strong>Size (KB)</strong><br/><br/>");
    const QString mb = QStringLiteral("<strong>Size (MB)</strong><br/><br/>");
    struct Row {
        const char* why;
        QList<Candidate> candidates;
        QString expected;
    };
    // A type that can't be viewed, such as LIT, appears once in plain capitals however often it
    // occurs, and in whichever case it was written: 10 + 2.5 gives one LIT and 12.50 KB. Viewable
    // types appear once for each file, as a link, or in bold without one. A sum of zero reads
    // "n/a", and zero pages leave out the pages part.
    const Row rows[] = {
        {"no candidates", {},
         QStringLiteral("<p align='center'> <strong>Format</strong><br/><br/>n/a<br/><br/>"
                        "<strong>Size (KB)</strong><br/><br/>n/a </p>")},
        {"candidates without formats or pages", {Candidate{}, Candidate{}}, report(QStringLiteral("n/a"), kb + "n/a")},
        {"one 2048 KB EPUB of 300 pages", {Candidate{{candidateFormat("epub", 2048, path("a.epub"))}, 300}},
         report(link("a.epub"), mb + "2.00", QStringLiteral("<br/><br/><strong>Pages</strong><br/><br/>300"))},
        {"1023 KB stays in KB", {Candidate{{candidateFormat("lit", 1000), candidateFormat("lit", 23)}, 0}}, report("LIT", kb + "1023.00")},
        {"exactly 1024 KB is 1 MB", {Candidate{{candidateFormat("lit", 1000)}, 0}, Candidate{{candidateFormat("lit", 24)}, 0}},
         report("LIT", mb + "1.00")},
        {"two LIT files listed once, sizes summed", {Candidate{{candidateFormat("LIT", 10)}, 0}, Candidate{{candidateFormat("lit", 2.5)}, 0}},
         report("LIT", kb + "12.50")},
        {"two EPUB files give a link each",
         {Candidate{{candidateFormat("epub", 1, path("a.epub"))}, 2}, Candidate{{candidateFormat("epub", 1, path("b.epub"))}, 3}},
         report(link("a.epub") + ", " + link("b.epub"), kb + "2.00",
                QStringLiteral("<br/><br/><strong>Pages</strong><br/><br/>5"))},
        {"a viewable format without its file is named in bold", {Candidate{{candidateFormat("epub", 4)}, 0}},
         report("<strong>EPUB</strong>", kb + "4.00")},
        {"a record of length 0 is listed but adds no size", {Candidate{{candidateFormat("lit", 0)}, 0}}, report("LIT", kb + "n/a")},
        {"formats in order of candidates and records",
         {Candidate{{candidateFormat("lit", 1), candidateFormat("rtf", 1)}, 0}, Candidate{{candidateFormat("cbz", 1)}, 0}},
         report("LIT, <strong>RTF</strong>, <strong>CBZ</strong>", kb + "3.00")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The whole report is compared, so each blank and break in the frame counts.
        EXPECT_EQ(BookCoreHTMLReports::reportForImportCandidates(r.candidates), r.expected);
    }
}
