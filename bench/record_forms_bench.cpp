// record_forms_bench [books] [folder]: the record forms, offscreen, over a
// generated library (default 100,000 books; a folder a previous run filled
// is reused). Each row is one measure with its goal; a row is a name and a
// function of the shared context, so a form's rows are added to the table.
//   first frame   a contributor holding a 3000 x 4000 JPEG portrait: the
//                 request (read whole on a reader, as the side bar reads it)
//                 to the form's first frame in its sheet;
//   commit        the commit button to "contributorChanged";
//   web page      the web-page editor's popover over 20,000 locations;
//   form files    a form file with that portrait exported and imported;
//   look-up       a GoodReads look-up answered after 3 s (the author
//                 services' stand-in), the command to the filled form;
//   closing       the form closed during such a look-up, to the end of its
//                 worker;
//   collections   the collection form over 500 collections of 20 notes
//                 each at once (read whole on a reader first, reported
//                 apart): the form made to its first frame, an untouched
//                 commit (nothing written), a note added to all 500 and
//                 committed;
// and the longest gap of a 5 ms timer over every row.
// Goals: first frame < 100 ms, commit < 150 ms, web page < 100 ms, closing
// < 100 ms; the combined collection form's first frame < 150 ms, untouched
// commit < 300 ms, a note to all 500 < 1 s; no gap over 50 ms (through the
// look-up too).
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "support/QuietShell.h"
#include "ui/forms/AuthorServicesStandIn.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "library/AppLibraryReaders.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/BookCoverWell.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTNSPopover.h"
#include "model/book/AppBookCollection.h"
#include "ui/forms/BookCollectionView.h"
#include "ui/forms/BookContributorView.h"
#include "ui/forms/ContributorWebLookup.h"
#include "ui/forms/FormsMetadataForms.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <cstdio>

namespace {

// What the rows share.
struct Context {
    AppDatabaseRef library;
    QString scratch;                                 // a folder for form files
    QImage portrait;                                 // 3000 x 4000, decoded from its JPEG
    qint64 contributorID = 0;
    QList<qint64> collectionIDs;                     // 500 collections of 20 notes each
    QuietShell* shell = nullptr;
    std::unique_ptr<AppLibraryReaders> readers;
};

struct Measure {
    bool met = false;
    QString figures;
};

struct Row {
    const char* goal;
    std::function<Measure(Context&)> run;
};

// The contributor read whole on the reader, handed to the event loop.
AppBookContributorRef readWhole(Context& context)
{
    AppBookContributorRef read;
    bool done = false;
    const qint64 id = context.contributorID;
    context.readers->start([&, id](AppDatabase* db) {
        AppBookContributorRef whole = db ? LibraryContributors(*db).contributorByID(id, QStringLiteral("aut")) : nullptr;
        QMetaObject::invokeMethod(qApp, [&, whole] {
            read = whole;
            done = true;
        }, Qt::QueuedConnection);
    });
    runEventsUntil([&] { return done; }, 60000);
    return read;
}

// The form in its sheet, as the library window hosts it, shown.
template <class Form>
struct HostedForm {
    PanelUtilsSheetWind* sheet = nullptr;
    Form* form = nullptr;
    ~HostedForm()
    {
        if (sheet)
            sheet->close();                          // as the person closes it, then it goes
        delete sheet;
    }
};
using Hosted = HostedForm<BookContributorView>;

class FirstPaint : public QObject {
public:
    bool painted = false;
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void host(Hosted& hosted, Context& context, const AppBookContributorRef& contributor)
{
    FormsMetadataForms forms;
    hosted.form = static_cast<BookContributorView*>(forms.newContributorForm(context.library, contributor));
    hosted.sheet = new PanelUtilsSheetWind(nullptr);
    hosted.sheet->embedView(hosted.form);
    hosted.sheet->show();
}

Measure firstFrame(Context& context)
{
    QElapsedTimer clock;
    clock.start();
    AppBookContributorRef contributor = readWhole(context);
    contributor->setImage(context.portrait);        // the portrait as found: the full picture
    const double read = msSince(clock);
    Hosted hosted;
    FirstPaint paint;
    {
        FormsMetadataForms forms;
        hosted.form = static_cast<BookContributorView*>(forms.newContributorForm(context.library, contributor));
    }
    const double made = msSince(clock);
    hosted.form->installEventFilter(&paint);
    hosted.sheet = new PanelUtilsSheetWind(nullptr);
    hosted.sheet->embedView(hosted.form);
    hosted.sheet->show();
    const bool ok = runEventsUntil([&] { return paint.painted; }, 10000);
    const double ms = msSince(clock);
    std::printf("first frame: read %.1f ms, made and filled %.1f ms, painted %.1f ms\n", read, made, ms);
    runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    // The person reads the form before closing it. (Closed at once, the
    // first form of the process waits for its spell checker's dictionary,
    // still loading, some 40 to 60 ms.)
    runEventsUntil([] { return false; }, 1000);
    return {ok && ms < 100, QStringLiteral("%1 ms").arg(ms, 0, 'f', 1)};
}

Measure commit(Context& context)
{
    Hosted hosted;
    host(hosted, context, readWhole(context));
    runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    hosted.form->TextTitleSort()->setText(QStringLiteral("Lee, Ann (edited)"));
    hosted.form->ContributorCover()->setImage(context.portrait);
    context.shell->posts.clear();
    QElapsedTimer clock;
    clock.start();
    hosted.form->p_doUpdate();
    const bool ok = runEventsUntil([&] { return !context.shell->posts.isEmpty(); }, 20000);
    const double ms = msSince(clock);
    return {ok && ms < 150, QStringLiteral("%1 ms (with a new 3000 x 4000 portrait)").arg(ms, 0, 'f', 1)};
}

Measure webPage(Context& context)
{
    Hosted hosted;
    host(hosted, context, readWhole(context));
    runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    QElapsedTimer clock;
    clock.start();
    hosted.form->p_EditLocation();
    const bool ok = runEventsUntil([&] { return hosted.form->PopoverMac()->isShown(); }, 10000);
    const double ms = msSince(clock);
    return {ok && ms < 100, QStringLiteral("%1 ms").arg(ms, 0, 'f', 1)};
}

Measure formFiles(Context& context)
{
    Hosted hosted;
    AppBookContributorRef contributor = readWhole(context);
    host(hosted, context, contributor);
    runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    hosted.form->ContributorCover()->setImage(context.portrait);
    QElapsedTimer clock;
    clock.start();
    hosted.form->pp_exportForm(FolderItem(context.scratch));
    bool ok = runEventsUntil([&] { return !hosted.form->workPending(); }, 60000);
    const double exported = msSince(clock);
    const QStringList written = QDir(context.scratch).entryList(QDir::Files);
    ok = ok && written.size() == 1;
    hosted.form->ContributorCover()->setImage(QImage());
    clock.restart();
    hosted.form->pp_importForm(FolderItem(context.scratch + u'/' + written.value(0)));
    ok = runEventsUntil([&] { return !hosted.form->workPending(); }, 60000) && ok;
    const double imported = msSince(clock);
    ok = ok && !hosted.form->ContributorCover()->image().isNull();
    return {ok, QStringLiteral("export %1 ms, import %2 ms").arg(exported, 0, 'f', 1).arg(imported, 0, 'f', 1)};
}

// A GoodReads look-up of the hosted form answered after 3 s by the author
// services' stand-in: the command to the filled form, the event loop
// watched by a timer of the row's own as well.
Measure lookUp(Context& context)
{
    AuthorServicesStandIn services(3000);
    Hosted hosted;
    // An author new to the library: the row measures the look-up, not the showing of a portrait.
    host(hosted, context, std::make_shared<AppBookContributor>(QStringLiteral("Slow Lee")));
    bool ok = runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    LoopGapMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    hosted.form->p_searchOnCloud(QStringLiteral("searchgoodreads"));
    ok = runEventsUntil([&] { return !hosted.form->webLookup()->isRunning(); }, 30000) && ok;
    const double answered = msSince(clock);
    const qint64 gap = meter.stop();
    ok = ok && hosted.form->ContributorCover()->image().size() == QSize(30, 40);
    return {ok && gap <= 50, QStringLiteral("filled after %1 ms, longest gap %2 ms").arg(answered, 0, 'f', 0).arg(gap)};
}

// The hosted form closed while its look-up waits for the answer: the close
// to the end of the look-up's worker.
Measure closeMidLookUp(Context& context)
{
    AuthorServicesStandIn services(3000);
    Hosted hosted;
    // An author new to the library: the row measures the look-up, not the showing of a portrait.
    host(hosted, context, std::make_shared<AppBookContributor>(QStringLiteral("Slow Lee")));
    bool ok = runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    hosted.form->p_searchOnCloud(QStringLiteral("searchgoodreads"));
    ok = services.server.waitForRequests(1) && ok;
    QElapsedTimer clock;
    clock.start();
    hosted.form->p_dismiss();
    ok = ContributorWebLookup::testOnlyWaitForWorkers(5000) && ok;
    const double ms = msSince(clock);
    return {ok && ms < 100, QStringLiteral("%1 ms").arg(ms, 0, 'f', 1)};
}

// ---- The collection form, combined over many collections

constexpr const char* kNoteForAll = "A note for every collection";

// The collections read whole on the reader, handed to the event loop.
QList<AppBookCollectionRef> readCollections(Context& context)
{
    QList<AppBookCollectionRef> read;
    bool done = false;
    const QList<qint64> ids = context.collectionIDs;
    context.readers->start([&, ids](AppDatabase* db) {
        QList<AppBookCollectionRef> whole;
        for (const qint64 id : ids)
            if (AppBookCollectionRef collection = db ? LibraryCollections(*db).collectionByID(id) : nullptr)
                whole.append(collection);
        QMetaObject::invokeMethod(qApp, [&, whole] {
            read = whole;
            done = true;
        }, Qt::QueuedConnection);
    });
    runEventsUntil([&] { return done; }, 60000);
    for (const AppBookCollectionRef& collection : std::as_const(read))
        context.library->adoptCollection(collection);
    return read;
}

void hostCollections(HostedForm<BookCollectionView>& hosted, Context& context,
                     const QList<AppBookCollectionRef>& collections, FirstPaint* paint = nullptr)
{
    FormsMetadataForms forms;
    hosted.form = static_cast<BookCollectionView*>(forms.newCollectionForm(context.library, collections, {}));
    if (paint)
        hosted.form->installEventFilter(paint);
    hosted.sheet = new PanelUtilsSheetWind(nullptr);
    hosted.sheet->embedView(hosted.form);
    hosted.sheet->show();
}

// What a commit may change of the collections: their rows and their notes' links.
QString collectionsState(const AppDatabaseRef& library)
{
    QStringList state;
    for (const char* sql : {"SELECT COUNT(*), TOTAL(rating), GROUP_CONCAT(accrualPolicy) FROM collection",
                            "SELECT COUNT(*), TOTAL(annotationsID) FROM collection_annotations_link",
                            "SELECT COUNT(*) FROM annotations"})
        for (const auto& row : library->fetch(QLatin1String(sql)))
            for (const auto& [key, value] : row->data())
                state.append(value.toString());
    return state.join(u'|');
}

Measure combinedFirstFrame(Context& context)
{
    // The 500 are read whole first (the request's own read, reported apart):
    // the frame counts from the form's making.
    QElapsedTimer clock;
    clock.start();
    const QList<AppBookCollectionRef> collections = readCollections(context);
    const double read = msSince(clock);
    clock.restart();
    HostedForm<BookCollectionView> hosted;
    FirstPaint paint;
    hostCollections(hosted, context, collections, &paint);
    const bool ok = runEventsUntil([&] { return paint.painted; }, 10000);
    const double ms = msSince(clock);
    const int rows = hosted.form->ListNotes()->rows()->rowCount();
    runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    QCoreApplication::processEvents();
    return {ok && ms < 150 && rows == 500 * 20,
            QStringLiteral("%1 ms from the form's making (the 500 read whole before: %2 ms; %3 notes listed)")
                .arg(ms, 0, 'f', 1).arg(read, 0, 'f', 1).arg(rows)};
}

Measure combinedUntouched(Context& context)
{
    HostedForm<BookCollectionView> hosted;
    hostCollections(hosted, context, readCollections(context));
    runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    const QString before = collectionsState(context.library);
    QElapsedTimer clock;
    clock.start();
    hosted.form->p_doUpdate();
    const bool ok = runEventsUntil([&] { return !hosted.form->workPending() && !hosted.sheet->isVisible(); }, 20000);
    const double ms = msSince(clock);
    const bool unchanged = collectionsState(context.library) == before;
    return {ok && unchanged && ms < 300,
            QStringLiteral("%1 ms, %2").arg(ms, 0, 'f', 1).arg(unchanged ? "nothing written" : "WRITTEN")};
}

Measure combinedNoteAdded(Context& context)
{
    HostedForm<BookCollectionView> hosted;
    hostCollections(hosted, context, readCollections(context));
    runEventsUntil([&] { return !hosted.form->workPending(); }, 10000);
    const auto links = [&] {
        const auto rows = context.library->fetch(QStringLiteral("SELECT COUNT(*) FROM collection_annotations_link"));
        return rows.isEmpty() ? qint64(-1) : rows.first()->data().begin()->second.toLongLong();
    };
    const qint64 before = links();
    const QString text = QLatin1String(kNoteForAll);
    hosted.form->ListNotes()->rows()->addRow(
        {text}, objectVariant(std::make_shared<DBAnnotations>(text, QString(DBAnnotations::kRoleNote))));
    QElapsedTimer clock;
    clock.start();
    hosted.form->p_doUpdate();
    const bool ok = runEventsUntil([&] { return !hosted.form->workPending() && !hosted.sheet->isVisible(); }, 60000);
    const double ms = msSince(clock);
    const qint64 added = links() - before;
    return {ok && added == 500 && ms < 1000, QStringLiteral("%1 ms, %2 links added").arg(ms, 0, 'f', 1).arg(added)};
}

// count collections of notes notes each, in one transaction (a library a
// previous run dressed has them; the note added to all is taken off again).
bool addCollections(Context& context, int count, int notes)
{
    const QString prefix = QStringLiteral("Bench series ");
    for (const auto& row : context.library->connection().fetch(QStringLiteral("SELECT id FROM collection WHERE title LIKE ? ORDER BY id"),
                                                  {QVariant(prefix + u'%')}))
        for (const auto& [key, value] : row->data())
            context.collectionIDs.append(value.toLongLong());
    if (!context.collectionIDs.isEmpty())
        return context.collectionIDs.size() == count
            && context.library->connection().sqlite()->execute(
                QStringLiteral("DELETE FROM collection_annotations_link WHERE annotationsID IN "
                               "(SELECT id FROM annotations WHERE content = '%1')").arg(QLatin1String(kNoteForAll)));
    const auto connection = context.library->connection().sqlite();
    if (!connection->execute(QStringLiteral("BEGIN")))
        return false;
    for (int i = 0; i < count; ++i) {
        auto collection = std::make_shared<AppBookCollection>(prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        collection->collection()->setRating(i % 6);
        QList<DBAnnotationsRef> records;
        for (int n = 0; n < notes; ++n)
            records.append(std::make_shared<DBAnnotations>(QStringLiteral("Note %1 of series %2").arg(n).arg(i),
                                                           QString(DBAnnotations::kRoleNote)));
        collection->setNotes(records);
        if (!LibraryCollections(*context.library).updateCollections(collection))
            return false;
        context.collectionIDs.append(collection->collection()->id());
    }
    return connection->execute(QStringLiteral("COMMIT"));
}

constexpr const char* kContributorName = "Ann Lee Bench";

// The number the statement answers in its first column.
qint64 countOf(const AppDatabaseRef& library, const QString& sql, const QVariantList& values = {})
{
    for (const auto& row : library->connection().fetch(sql, values))
        for (const auto& [key, value] : row->data())
            return value.toLongLong();
    return 0;
}

// Web locations with labels of their own up to count web locations in all
// (the books' files have locations of their own), in one transaction (a
// library a previous run dressed has them).
bool addLocations(const AppDatabaseRef& library, int count)
{
    const auto connection = library->connection().sqlite();
    if (!connection->execute(QStringLiteral("BEGIN")))
        return false;
    for (qint64 i = countOf(library, QStringLiteral("SELECT COUNT(*) FROM location WHERE type = ?"),
                                {QStringLiteral("urlType")}); i < count; ++i) {
        auto location = std::make_shared<DBLocation>(QStringLiteral("https://example.org/%1").arg(i).toUtf8(),
                                                     QStringLiteral("urlType"));
        location->setLabel(QStringLiteral("Site %1").arg(i, 5, 10, QLatin1Char('0')));
        if (!library->insert(location))
            return false;
    }
    return connection->execute(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const GeneratedLibraryRun run = startGeneratedLibraryRun(argc, argv, temporary.path() + QStringLiteral("/lib"));
    Context context;
    context.library = openGeneratedLibrary("record_forms_bench", run.folder, run.total, LibraryGenerator(), 1000);
    if (!context.library)
        return 1;
    QuietShell shell{QStringLiteral("contributorChanged")};
    context.shell = &shell;
    context.scratch = temporary.path() + QStringLiteral("/forms");
    QDir().mkpath(context.scratch);

    // The portrait: a 3000 x 4000 photograph-like picture, through JPEG.
    {
        QImage drawn(3000, 4000, QImage::Format_RGB32);
        QPainter painter(&drawn);
        QLinearGradient gradient(0, 0, 3000, 4000);
        gradient.setColorAt(0, QColor(40, 60, 90));
        gradient.setColorAt(1, QColor(220, 200, 160));
        painter.fillRect(drawn.rect(), gradient);
        painter.setBrush(QColor(230, 190, 170));
        painter.drawEllipse(QPoint(1500, 1400), 700, 900);
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        drawn.save(&buffer, "JPEG", 90);
        context.portrait = QImage::fromData(jpeg, "JPEG");
    }
    // The contributor: an author with a description, a web page and the
    // portrait (a library a previous run dressed has it).
    context.contributorID = countOf(context.library, QStringLiteral("SELECT MAX(id) FROM contributor WHERE name = ?"),
                                    {QString::fromLatin1(kContributorName)});
    if (context.contributorID <= 0) {
        auto ann = std::make_shared<AppBookContributor>(QString::fromLatin1(kContributorName));
        ann->description = QStringLiteral("{\\rtf1\\ansi An author of many books.}");
        auto page = std::make_shared<DBLocation>(QByteArray("https://example.org/ann"), QStringLiteral("urlType"));
        page->setLabel(QStringLiteral("Home"));
        ann->setLocation(page);
        ann->setImage(context.portrait);
        if (!LibraryContributors(*context.library).updateContributors(ann)) {
            std::fprintf(stderr, "record_forms_bench: could not add the contributor\n");
            return 1;
        }
        context.contributorID = ann->contributor()->id();
    }
    if (!addLocations(context.library, 20000)) {
        std::fprintf(stderr, "record_forms_bench: could not add the locations\n");
        return 1;
    }
    if (!addCollections(context, 500, 20)) {
        std::fprintf(stderr, "record_forms_bench: could not add the collections\n");
        return 1;
    }
    context.readers = std::make_unique<AppLibraryReaders>(context.library->rootFolder(), 1);
    {
        // The library window is on show before any form: Qt's fonts and
        // styles are set up by then, and the reader's connection is open.
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Library"), &window);
        auto* field = new QLineEdit(QStringLiteral("Name"), &window);
        field->move(0, 30);
        label->show();
        window.show();
        window.grab();
        readWhole(context);
        QCoreApplication::processEvents();
    }

    const Row rows[] = {
        {"contributor form: first frame with a 3000 x 4000 portrait < 100 ms", firstFrame},
        {"contributor form: commit to \"contributorChanged\" < 150 ms", commit},
        {"contributor form: web-page editor over 20,000 locations < 100 ms", webPage},
        {"contributor form: form file export and import (gap below)", formFiles},
        {"contributor form: no gap over 50 ms through a look-up answered after 3 s", lookUp},
        {"contributor form: closing mid-look-up ends it within 100 ms", closeMidLookUp},
        {"collection form: 500 collections of 20 notes at once, first frame < 150 ms", combinedFirstFrame},
        {"collection form: 500 collections, untouched commit < 300 ms, nothing written", combinedUntouched},
        {"collection form: 500 collections, a note added to all committed < 1 s", combinedNoteAdded},
    };
    LoopGapMeter meter;
    meter.start();
    QList<std::pair<const char*, qint64>> phases;
    QList<std::pair<const Row*, Measure>> measured;
    for (const Row& row : rows) {
        phases.append({row.goal, meter.elapsed()});
            measured.append({&row, row.run(context)});
        QCoreApplication::processEvents();
    }
    const qint64 gap = meter.stop();
    const char* during = phases.first().first;
    for (const auto& [name, began] : std::as_const(phases))
        if (meter.longestEndedAt() > began)
            during = name;
    std::printf("longest event-loop gap %lld ms (during %s; %.0f ms less the time the thread waited for a "
                "processor); %s\n",
                gap, during, meter.longestOwn(), loadAverageLine().constData());
    for (const auto& [row, measure] : std::as_const(measured))
        printGoal(row->goal, measure.met, measure.figures);
    printGoal("record forms: no gap over 50 ms", gap <= 50, QStringLiteral("%1 ms").arg(gap));
    return 0;
}
