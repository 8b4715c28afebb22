// LibraryViewerWind: the book form over the window, its books read in full
// on a reader of the library, never on the event-loop thread.
#include "ui/library/LibraryViewerWind.h"

#include "base/ZNTBundledApp.h"
#include "library/AppLibraryReaders.h"
#include "ui/library/LibraryBookReads.h"
#include "ui/library/LibraryLookups.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MetadataForms.h"

#include <QColor>
#include <QDialog>

// ---- The book form

void LibraryViewerWind::p_bookFormDisplay(const QList<AppBookRef>& books)
{
    if (!MetadataForms::instance() || books.isEmpty() || !mLibraryDB)
        return;
    const QPointer<LibraryViewerWind> self(this);
    ZNTViewableItemCollector* collector = mCurBooksContainer;
    const auto show = [self, collector](const QList<AppBookRef>& full) {
        MetadataForms* forms = MetadataForms::instance();
        if (!self || !forms || full.isEmpty() || self->mCurBooksContainer != collector)
            return;
        // Books another connection read belong to this window's library from here on.
        self->mLibraryDB->adoptBooks(full);
        QWidget* form = forms->newBookForm(self->mLibraryDB, collector, full);
        AppShell* shell = AppShell::instance();
        QDialog* sheet = shell && form ? shell->windowFormCreate(ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QStringLiteral("Edit Metadata for Selection")), form,
                                                                 QColor(Qt::white), self)
                                       : nullptr;
        if (!sheet) {
            delete form;
            return;
        }
        LibraryLookups::openSheet(sheet);
    };
    pp_readBooksInFull(books, show);
}

void LibraryViewerWind::pp_readBooksInFull(const QList<AppBookRef>& books,
                                           std::function<void(const QList<AppBookRef>&)> then)
{
    AppLibraryReaders* readers = mReaders.get();
    LibraryBookReads::readInFull(readers, this, books,
                                 [this, readers] { return mReaders.get() == readers && !mClosed; }, std::move(then));
}
