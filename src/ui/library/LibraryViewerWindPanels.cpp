// LibraryViewerWind: the detached summary of a collection or contributor and
// the reviews editor, floating over the window, centred on it, one of each
// kind: an open panel takes the new item in place.
//
// A summary request names its item by record id; the item is read on one of
// the library's readers (never on the event loop) and the answer is dropped
// when a newer request came meanwhile or the window closed.
#include "ui/library/LibraryViewerWind.h"

#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/records/DBResource.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/shared/FieldEditing.h"
#include "ui/library/LibraryPopoverPlacement.h"

namespace {

// A panel names its item through these properties (frozen: the panel classes declare them).
constexpr const char* kSummaryItem = "data";
constexpr const char* kReviewsSource = "source";

} // namespace

QWidget* LibraryViewerWind::pp_newSummaryPanel(const QVariant& item)
{
    FieldEditing* editing = FieldEditing::instance();
    return editing ? editing->newSummaryPanel(item) : nullptr;
}

QWidget* LibraryViewerWind::pp_newReviewsEditor()
{
    FieldEditing* editing = FieldEditing::instance();
    return editing ? editing->newReviewsPanel() : nullptr;
}

void LibraryViewerWind::pp_placePanel(QWidget* panel)
{
    panel->setParent(mContent);
    panel->adjustSize();
    panel->move(LibraryPopoverPlacement::centredPanelOrigin(mContent->size(), panel->size()));
    panel->show();
    panel->raise();
}

void LibraryViewerWind::p_guiHandleSummaryViewDisplay(const QVariant& data)
{
    const quint64 generation = ++mPanelGeneration;
    if (const auto record = variantObject<DBResource>(data)) {
        mFloatingViews.cleanup();
        pp_readOnReader(generation, [id = record->id()](AppDatabase& db) { return objectVariant(db.bookByID(id)); },
                        [this](const QVariant& item) {
                            if (const AppBookRef book = variantObject<AppBook>(item))
                                p_displayBookForm({book});
                        });
        return;
    }
    if (!mFloatingViews.active(detachedSummary))
        mFloatingViews.cleanup();
    std::function<QVariant(AppDatabase&)> read;
    if (const auto collection = variantObject<DBCollection>(data)) {
        read = [id = collection->id()](AppDatabase& db) { return objectVariant(db.collectionByID(id)); };
    } else if (const auto contributor = variantObject<AppBookContributor>(data); contributor && contributor->contributor()) {
        read = [id = contributor->contributor()->id(), role = contributor->role](AppDatabase& db) {
            return objectVariant(db.contributorByID(id, role));
        };
    }
    if (!read) {
        mFloatingViews.handle(mFloatingViews.active(detachedSummary), true);
        return;
    }
    // Whether the item has anything to summarise is asked on the reader too (a picture may be read).
    pp_readOnReader(
        generation,
        [read](AppDatabase& db) {
            QVariant item = read(db);
            bool empty = false;
            if (const auto collection = variantObject<AppBookCollection>(item))
                empty = collection->description().isEmpty() && collection->image().isNull();
            else if (const auto contributor = variantObject<AppBookContributor>(item))
                empty = contributor->description.isEmpty() && contributor->image().isNull();
            else
                return QVariant();
            return QVariant(QVariantList{item, empty});
        },
        [this](const QVariant& answer) { pp_showSummary(answer.toList().value(0), answer.toList().value(1).toBool()); });
}

void LibraryViewerWind::pp_showSummary(const QVariant& item, bool nothingToSummarise)
{
    QWidget* open = mFloatingViews.active(detachedSummary);
    if (variantIsNone(item)) {
        // Gone from the library meanwhile: as for a request that names nothing.
        mFloatingViews.handle(open, true);
        return;
    }
    // Read on a reader: from now on the item belongs to the window's library,
    // which its panel names as the sender of its requests.
    if (mLibraryDB) {
        if (const auto collection = variantObject<AppBookCollection>(item))
            mLibraryDB->adoptCollection(collection);
        else if (const auto contributor = variantObject<AppBookContributor>(item))
            mLibraryDB->adoptContributor(contributor);
    }
    if (nothingToSummarise) {
        mFloatingViews.cleanup();
        if (const auto collection = variantObject<AppBookCollection>(item))
            p_displayCollectionForm({collection}, {});
        else if (const auto contributor = variantObject<AppBookContributor>(item))
            p_displayContributorForm(contributor);
        return;
    }
    if (open) {
        open->setProperty(kSummaryItem, item);
        return;
    }
    QWidget* panel = pp_newSummaryPanel(item);
    if (!panel)
        return;
    mFloatingViews.handle(panel, false);
    pp_placePanel(panel);
}

void LibraryViewerWind::p_guiHandleReviewsEditorDisplay(const QVariant& data)
{
    QWidget* editor = mFloatingViews.active(reviewsEditor);
    if (!editor)
        mFloatingViews.cleanup();
    QVariant source = data;
    if (variantIsNone(source) && mCurBooksContainer) {
        const AppBookRef book = std::dynamic_pointer_cast<AppBook>(mCurBooksContainer->activeItem());
        source = book ? objectVariant(book) : QVariant();
    }
    if (!editor) {
        editor = pp_newReviewsEditor();
        if (!editor)
            return;
        mFloatingViews.handle(editor, false);
        pp_placePanel(editor);
    }
    ZNTGUIUtilities::colorForLabelsInView(editor, QColor(255, 255, 255));
    // The editor reads the book in full itself, on its own worker.
    editor->setProperty(kReviewsSource, source);
}

void LibraryViewerWind::pp_readOnReader(quint64 generation, std::function<QVariant(AppDatabase&)> read,
                                        std::function<void(const QVariant&)> answer)
{
    AppLibraryReaders* readers = mReaders.get();
    if (!readers || !mLibraryDB)
        return;
    readers->start([this, readers, generation, read = std::move(read), answer = std::move(answer)](AppDatabase* db) {
        const QVariant value = db ? read(*db) : QVariant();
        QMetaObject::invokeMethod(
            this,
            [this, readers, generation, value, answer] {
                if (mReaders.get() != readers || mClosed || generation != mPanelGeneration)
                    return;
                answer(value);
            },
            Qt::QueuedConnection);
    });
}
