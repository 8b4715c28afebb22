/*
 * Exports the requested books to one file on the worker, 500 ids at a time. pp_run() checks the
 * request, then opens the exporter, the library and the file in turn, and takes one of two ways:
 * table exporters go through pp_writeTable(), which reads fields from the rows, others through a
 * Stream fed with full books. A failure leaves its reason in mOutcome and returns; written is set
 * only after the commit has succeeded.
 */
#include "export/AppMetadataExportJob.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/FileSaver.h"
#include "export/AppBookMetadataExporter.h"
#include "export/AppBookMetadataTable.h"
#include "export/BookTableRows.h"
#include "export/MetadataExporterLib.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"

void AppMetadataExportJob::setRequest(const Request& request)
{
    // pp_writeTable() reads mRequest.ids by reference on the worker, so the request must not
    // change under a run.
    if (!isRunning())
        mRequest = request;
}

void AppMetadataExportJob::onRun()
{
    mOutcome = Outcome();
    pp_run();
}

void AppMetadataExportJob::onKilled()
{
    // The run has ended (a Killed comes after its body); a stop asked just
    // after its commit leaves the file written.
    mOutcome.stopped = !mOutcome.written;
    if (mOutcome.stopped)
        mOutcome.reason.clear();
    ZNTTypedGUIThread::onKilled();
}

void AppMetadataExportJob::pp_run()
{
    const Request request = mRequest;
    const auto fail = [this](const QString& reason) { mOutcome.reason = reason; };
    if (request.ids.isEmpty())
        return fail(localizedText("There is nothing to export."));
    const std::unique_ptr<MetadataExporterLib::AppBookMetadataExporter> exporter =
        MetadataExporterLib::exporterForFormat(request.type);
    if (!exporter)
        return fail(localizedText("There is no exporter for this kind of export."));
    const std::shared_ptr<AppDatabase> library = AppLibraryReaders::openReader(request.library);
    if (!library)
        return fail(localizedText("The library could not be opened."));

    // Uncommitted, the file is dropped when the run leaves (a failure, a stop).
    FileSaver file(request.destination);
    if (!file.open())
        return fail(file.failure().text());
    // A write the disk refused is told in the writer's words (which file, why).
    const auto refused = [&file] { return file.device().error() != QFileDevice::NoError; };
    if (const auto* table = dynamic_cast<const MetadataExporterLib::AppBookMetadataTable*>(exporter.get())) {
        if (const QString reason = pp_writeTable(*table, *library, file.device()); !reason.isEmpty())
            return fail(refused() ? file.abandon().text() : reason);
        checkStop();
        if (!file.commit())
            return fail(file.failure().text());
        mOutcome.written = true;
        return;
    }
    MetadataExporterLib::AppBookMetadataExporter::Stream stream(*exporter, file.device());
    const qint64 total = request.ids.size();
    // The books of the run from first on; none past the end.
    QString unread;
    const auto readRun = [&](qsizetype first) {
        const QList<qint64> ids = request.ids.mid(first, kChunk);
        // The list is read by position below, so it must have an entry for each id, null for a
        // book that could not be read. Only the first such id is kept in unread.
        QList<AppBookRef> books = ids.isEmpty() ? QList<AppBookRef>() : library->fullBooksByIDs(ids);
        for (qsizetype i = 0; i < ids.size() && unread.isEmpty(); ++i) {
            if (!books.at(i))
                unread = localizedText("The book with the id ^0 could not be read.", {QString::number(ids.at(i))});
        }
        return books;
    };
    checkStop();
    QList<AppBookRef> books = readRun(0);
    // With 1200 ids the runs start at 0, 500 and 1000; the read at 1500 has no ids and gives the
    // empty list that ends the loop.
    for (qsizetype first = 0; !books.isEmpty(); first += kChunk) {
        // An unreadable book in the next run is noticed while this run is being written, so the
        // failure is told one turn later, before anything of its own run is added.
        if (!unread.isEmpty())
            return fail(unread);
        checkStop();
        // The run's work begins (the page's covers) while the next run is read.
        stream.prepare(books);
        QList<AppBookRef> next = readRun(first + kChunk);
        checkStop();
        if (!stream.add(books))
            return fail(refused() ? file.abandon().text() : exporter->statusText());
        updateUI(Progress{first + books.size(), total});
        if (testOnlyAfterRun)
            testOnlyAfterRun();
        books = std::move(next);
    }
    if (!unread.isEmpty())
        return fail(unread);
    checkStop();
    // finish() comes before the commit because it can still fail, and a failure there has to leave
    // the destination as it was.
    if (!stream.finish())
        return fail(refused() ? file.abandon().text() : exporter->statusText());
    if (!file.commit())
        return fail(file.failure().text());
    mOutcome.written = true;
}

QString AppMetadataExportJob::pp_writeTable(const MetadataExporterLib::AppBookMetadataTable& table, AppDatabase& library,
                                            QIODevice& file)
{
    // The tables read their fields straight from the rows: no book is made.
    const QList<qint64>& ids = mRequest.ids;
    MetadataExporterLib::BookTableRows rows(library, table);
    MetadataExporterLib::AppBookMetadataTable::TableRows books;
    QByteArray text;
    // The header waits in text and goes out with the first run's lines.
    table.appendHeader(text);
    for (qsizetype first = 0; first < ids.size(); first += kChunk) {
        checkStop();
        // read() appends, so without this the rows of the earlier runs would be written again.
        books.clear();
        if (!rows.read(ids.mid(first, kChunk), books))
            return localizedText("The book with the id ^0 could not be read.", {QString::number(rows.missingID())});
        checkStop();
        table.appendRows(text, books);
        if (file.write(text) != text.size())
            return file.errorString();
        text.resize(0);                              // keeps its room
        // The last run may be short: for 1200 ids the reports are 500, 1000 and 1000 + min(500,
        // 200) = 1200.
        updateUI(Progress{first + qMin<qsizetype>(kChunk, ids.size() - first), qint64(ids.size())});
        if (testOnlyAfterRun)
            testOnlyAfterRun();
    }
    return QString();
}
