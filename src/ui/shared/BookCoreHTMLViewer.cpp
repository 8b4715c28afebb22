#include "ui/shared/BookCoreHTMLViewer.h"

#include "core/FileUtilities.h"
#include "core/HtmlEscape.h"
#include "core/Pair.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "core/gui/ColourContrast.h"
#include "core/WorkerCall.h"
#include "core/ZNTNotificationCenter.h"
#include "database/records/DBCollection.h"
#include "database/records/DBResource.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "core/gui/OptionKey.h"
#include "reports/BookCoreHTMLReports.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/UrlOpener.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QUrl>

namespace {

// The page of an item whose report is still to come: its title.
QString titleOnlyBody(const QString& title)
{
    return title.isEmpty() ? QString() : QStringLiteral("<h1>") + htmlEscaped(title) + QStringLiteral("</h1>");
}

// The folder of the library that owns record, read from the record alone;
// none for a record of no library.
FolderItem owningLibraryFolder(const std::shared_ptr<ZNTDatabaseLib::ZNTDBEntity>& record)
{
    const auto library = record ? std::dynamic_pointer_cast<AppDatabase>(record->owner()) : nullptr;
    return library ? library->rootFolder() : FolderItem();
}

// The bytes of a data: address ("data:[type][;base64],payload"); none for
// any other address.
std::optional<QByteArray> dataAddressBytes(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    const qsizetype comma = path.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString header = path.left(comma);
    const QByteArray payload = path.mid(comma + 1).toUtf8();
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QByteArray::fromBase64(payload);      // line breaks of the encoder are skipped
    return payload;
}

} // namespace

BookCoreHTMLViewer::BookCoreHTMLViewer(QWidget* parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTextBrowser::anchorClicked, this, &BookCoreHTMLViewer::pp_linkClicked);
    // A report is read, not edited: the Edit menu copies and selects, nothing more.
    mHandlers.bind(QStringLiteral("EditCopy"), [this] {
        copy();
        return true;
    });
    mHandlers.bind(QStringLiteral("EditSelectAll"), [this] {
        selectAll();
        return true;
    });
    for (const char* name : {"EditCut", "EditPaste", "EditClear"})
        mHandlers.bind(QLatin1String(name), [] { return true; });
}

void BookCoreHTMLViewer::setRelativeTo(const FolderItem& file)
{
    if (file.isNull() || (file.exists() && !file.isFolder()))
        mRelativeTo = file;
}

ReportForms BookCoreHTMLViewer::pp_form(bool brief, bool showImage) const
{
    ReportForms form = ReportForm::Full;
    if (brief)
        form |= ReportForm::Brief;
    if (showImage)
        form |= ReportForm::Picture;
    return form;
}

void BookCoreHTMLViewer::displayReport(const AppBookRef& book, bool brief, bool showImage)
{
    if (!book) {
        defaultStatus();
        return;
    }
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    const QString title = record ? record->title() : QString();
    const auto copy = std::dynamic_pointer_cast<AppBook>(book->clone());
    if (!copy) {
        p_htmlDisplayReport(title, titleOnlyBody(title));   // no record with a title: nothing more to show
        return;
    }
    const ReportForms form = pp_form(brief, showImage);
    const int width = this->width();
    pp_showItemReport(title, owningLibraryFolder(copy->resource()),
                      [copy, form, width](const std::shared_ptr<AppDatabase>& library) {
                          // The copy's cover is read through its owner: this worker's connection, or none.
                          if (library)
                              library->adoptBooks({copy});
                          else
                              copy->resource()->setOwner(nullptr);
                          return BookCoreHTMLReports::reportForBook(copy, library.get(), form, width);
                      });
}

void BookCoreHTMLViewer::displayReport(const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record) {
        defaultStatus();
        return;
    }
    // Built here: the report reads the record alone, no library and no file.
    p_htmlDisplayReport(record->title(), BookCoreHTMLReports::reportForEBook(record));
}

void BookCoreHTMLViewer::displayReport(const AppBookCollectionRef& collection, bool brief, bool showImage)
{
    if (!collection) {
        defaultStatus();
        return;
    }
    const QString title = collection->collection() ? collection->collection()->title() : QString();
    const auto copy = std::dynamic_pointer_cast<AppBookCollection>(collection->clone());
    if (!copy) {
        p_htmlDisplayReport(title, titleOnlyBody(title));
        return;
    }
    const ReportForms form = pp_form(brief, showImage);
    pp_showItemReport(title, owningLibraryFolder(copy->collection()),
                      [copy, form](const std::shared_ptr<AppDatabase>& library) {
                          copy->collection()->setOwner(library);   // none: no connection of another thread
                          return BookCoreHTMLReports::reportForCollection(copy, library.get(), form);
                      });
}

void BookCoreHTMLViewer::displayReport(const AppBookContributorRef& contributor, bool brief, bool showImage)
{
    if (!contributor) {
        defaultStatus();
        return;
    }
    const QString title = contributor->contributor() ? contributor->contributor()->name() : QString();
    const auto copy = std::dynamic_pointer_cast<AppBookContributor>(contributor->clone());
    if (!copy) {
        p_htmlDisplayReport(title, titleOnlyBody(title));
        return;
    }
    const ReportForms form = pp_form(brief, showImage);
    pp_showItemReport(title, owningLibraryFolder(copy->contributor()),
                      [copy, form](const std::shared_ptr<AppDatabase>& library) {
                          // Its picture is read through its owner: this worker's connection, or none.
                          copy->contributor()->setOwner(library);
                          return BookCoreHTMLReports::reportForContributor(copy, library.get(), form);
                      });
}

void BookCoreHTMLViewer::pp_showItemReport(const QString& title, const FolderItem& libraryFolder,
                                           std::function<QString(const std::shared_ptr<AppDatabase>&)> build)
{
    p_htmlDisplayReport(title, titleOnlyBody(title));           // at once; the report follows
    pp_buildOnWorker([title, libraryFolder, build = std::move(build)] {
        const std::shared_ptr<AppDatabase> library =
            libraryFolder.isNull() ? nullptr : AppLibraryReaders::openReader(libraryFolder);
        return BookCoreHTMLReports::htmlDocument(title, build(library));
    });
}

void BookCoreHTMLViewer::displayReport(const AppDatabaseRef& database, bool brief, bool)
{
    if (!database) {
        defaultStatus();
        return;
    }
    const QString title = database->dbName();
    const FolderItem folder = database->rootFolder();
    // A copy of what the report shows: the window's settings object stays
    // on this thread.
    auto settings = std::make_shared<AppDatabaseSettings>();
    if (const auto own = database->dbSettings()) {
        settings->setCustomName(own->customName());
        settings->setDescription(own->description());
        settings->setLastImportDate(own->lastImportDate());
        settings->setLastBackupDate(own->lastBackupDate());
    }
    defaultStatus();                                 // at once; the report follows
    pp_buildOnWorker([title, folder, settings, brief] {
        QString body;
        if (const std::shared_ptr<AppDatabase> reader = AppLibraryReaders::openReader(folder)) {
            // The folder is walked here, on the worker, once per report.
            const quint64 inside = brief ? 0 : ZNTCoreLib::zntFolderBytes(folder);
            body = BookCoreHTMLReports::reportForDatabase(reader.get(), settings, brief, inside);
        } else {
            // No file to read: the report of what the settings say.
            AppDatabase closed;
            body = BookCoreHTMLReports::reportForDatabase(&closed, settings, brief, 0);
        }
        return BookCoreHTMLReports::htmlDocument(title, body);
    });
}

void BookCoreHTMLViewer::displayReport(const DBResourceForImportRef& candidate)
{
    if (!candidate) {
        defaultStatus();
        return;
    }
    displayReport(QList<DBResourceForImportRef>{candidate});
}

void BookCoreHTMLViewer::displayReport(const QList<DBResourceForImportRef>& candidates)
{
    // Copies for the worker: the items stay the event loop's.
    QList<DBResourceForImportRef> copies;
    int shown = 0;
    QString title;
    for (const DBResourceForImportRef& candidate : candidates) {
        if (!candidate)
            continue;
        title = ++shown == 1 ? candidate->title() : QStringLiteral("Mixed");
        if (auto copy = std::dynamic_pointer_cast<DBResourceForImport>(candidate->clone()))
            copies.append(copy);
    }
    if (shown == 0) {
        defaultStatus();
        return;
    }
    p_htmlDisplayReport(title, QString());           // at once; the summary follows
    pp_buildOnWorker([title, copies] {
        QList<BookCoreHTMLReports::ImportCandidate> facts;
        for (const DBResourceForImportRef& copy : copies)
            facts.append({copy->formatsList(false), copy->pagesCount()});
        return BookCoreHTMLReports::htmlDocument(title, BookCoreHTMLReports::reportForImportCandidates(facts));
    });
}

void BookCoreHTMLViewer::displayCandidatesReport(const QString& title,
                                                 const QList<BookCoreHTMLReports::ImportCandidate>& facts)
{
    if (facts.isEmpty()) {
        defaultStatus();
        return;
    }
    p_htmlDisplayReport(title, QString());           // at once; the summary follows
    pp_buildOnWorker([title, facts] {
        return BookCoreHTMLReports::htmlDocument(title, BookCoreHTMLReports::reportForImportCandidates(facts));
    });
}

void BookCoreHTMLViewer::pp_buildOnWorker(std::function<QString()> build)
{
    const auto latest = mGeneration;
    const quint64 generation = latest->load();
    mPendingReport = true;
    QPointer<BookCoreHTMLViewer> self(this);
    QThreadPool::globalInstance()->start(ThreadHandOver::task([self, latest, generation, build = std::move(build)] {
        if (latest->load() != generation)
            return;                                  // a later display came before the build began
        const QString document = build();
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        ThreadHandOver::invoke(application, [self, generation, document] {
            if (!self || self->mGeneration->load() != generation)
                return;                              // a later display replaced it
            self->mPendingReport = false;
            self->pp_load(document);
            Q_EMIT self->reportShown();
        });
    }));
}

void BookCoreHTMLViewer::defaultStatus()
{
    p_htmlDisplayReport(QString(), QString());
}

void BookCoreHTMLViewer::p_htmlDisplayReport(const QString& title, const QString& body)
{
    mGeneration->fetch_add(1);
    mPendingReport = false;
    pp_load(BookCoreHTMLReports::htmlDocument(title, body));
}

void BookCoreHTMLViewer::pp_load(const QString& page)
{
    mShownPage = page;
    // Relative references resolve beside the style sheet file; without one
    // the page has no base.
    document()->setBaseUrl(mRelativeTo.isNull() ? QUrl() : QUrl::fromLocalFile(mRelativeTo.path()));
    // Qt colours links from the application's palette as it reads a page; the
    // viewer's own (a dark popover's, say) is given here. A page's own style
    // sheet still decides over it.
    document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; }").arg(palette().color(QPalette::Link).name()));
    setHtml(page);
    pp_keepTextReadable();
}

void BookCoreHTMLViewer::pp_keepTextReadable()
{
    const QColor background = viewport()->palette().color(viewport()->backgroundRole());
    const QColor text = palette().color(QPalette::Text);
    const double textContrast = ZNTCoreLib::zntContrastRatio(text, background);
    QList<std::pair<int, int>> faint;                // position, length
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QBrush brush = fragment.charFormat().foreground();
            if (brush.style() == Qt::NoBrush)
                continue;                            // drawn in the palette's text colour already
            const double contrast = ZNTCoreLib::zntContrastRatio(brush.color(), background);
            if (contrast < ZNTCoreLib::kReadableContrast && contrast < textContrast)
                faint.append({fragment.position(), fragment.length()});
        }
    }
    if (faint.isEmpty())
        return;
    QTextCharFormat readable;
    readable.setForeground(text);
    QTextCursor cursor(document());
    for (const auto& [position, length] : faint) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(readable);
    }
    document()->clearUndoRedoStacks();
}

void BookCoreHTMLViewer::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !mShownPage.isEmpty())
        pp_load(mShownPage);                         // the links take the new palette's colour
}

QVariant BookCoreHTMLViewer::loadResource(int type, const QUrl& name)
{
    if (const auto bytes = dataAddressBytes(name))
        return *bytes;
    const QUrl resolved = name.isRelative() ? document()->baseUrl().resolved(name) : name;
    if (UrlOpener::isOwnResource(resolved))
        return QTextBrowser::loadResource(type, resolved);
    // Refused with a value: the document would otherwise read a file itself.
    return QByteArray();
}

QString BookCoreHTMLViewer::pp_addressOf(const QUrl& url) const
{
    // The page's own text of the link: parsing changes some addresses
    // ("book://12" reads as a host address).
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty() && QUrl(href) == url)
                return href;
        }
    }
    return url.toString();
}

void BookCoreHTMLViewer::pp_linkClicked(const QUrl& url)
{
    const bool optionDown = ZNTPlatform::optionKeyDown();   // the state at the click
    const QString address = pp_addressOf(url);
    if (!ReportLinks::namesFile(address)) {
        pp_perform(ReportLinks::route(address, optionDown, ReportLinkFile()));
        return;
    }
    // What the file is, the disk is asked on a worker.
    runOnWorker(this, [address] { return ReportLinks::fileFacts(address); },
                [this, address, optionDown](const ReportLinkFile& facts) {
                    pp_perform(ReportLinks::route(address, optionDown, facts));
                });
}

void BookCoreHTMLViewer::pp_perform(const ReportLinkAction& action)
{
    using Kind = ReportLinkAction::Kind;
    AppShell* shell = AppShell::instance();
    ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr;
    const QVariant fromViewer = QVariant::fromValue(static_cast<QObject*>(this));
    switch (action.kind) {
    case Kind::Nothing:
        break;
    case Kind::RevealFolder:
        UrlOpener::revealFoundFolder(action.file);
        break;
    case Kind::ReadBook:
        if (centre)
            centre->notify(QStringLiteral("readBook"), fromViewer, QVariant::fromValue(action.file));
        break;
    case Kind::ShowURL:
        if (centre)
            centre->notify(QStringLiteral("showURLRequired"), fromViewer, Pair(action.url, action.optionDown).toVariant());
        break;
    case Kind::Summary:
    case Kind::Filter: {
        // Records made afresh, carrying only what the address holds: the
        // window looks the rest up itself.
        QVariant record;
        if (action.record == ReportLinkAction::Record::Book) {
            auto book = std::make_shared<DBResource>(QString());
            book->setId(action.id);
            record = objectVariant(book);
        } else if (action.record == ReportLinkAction::Record::Collection) {
            auto collection = std::make_shared<DBCollection>(QString());
            collection->setId(action.id);
            record = objectVariant(collection);
        } else {
            auto contributor = std::make_shared<AppBookContributor>(QString());
            contributor->contributor()->setId(action.id);
            contributor->role = action.role;
            record = objectVariant(contributor);
        }
        QWidget* holder = window();
        const QVariant fromWindow = holder == this ? QVariant() : QVariant::fromValue(static_cast<QObject*>(holder));
        if (centre)
            centre->notify(action.kind == Kind::Filter ? QStringLiteral("datafilteringneeded") : QStringLiteral("summaryview"),
                           fromWindow, record);
        break;
    }
    }
    Q_EMIT linkRouted();
}
