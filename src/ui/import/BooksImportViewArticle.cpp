// The import pane's article metadata from a PDF page: the page is read and
// looked up on a worker (ImportArticleLookup); the pane applies the result
// to the item it was asked for, unless the run was cancelled meanwhile.
#include "ui/import/BooksImportView.h"

#include "platform/gui/ZNTCoreList.h"
#include "staging/AppImportDatabase.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/import/BookFormShortView.h"
#include "ui/import/ImportArticleLookup.h"

#include <QApplication>
#include <QSlider>
#include <QThreadPool>

struct BooksImportView::ArticleRun {
    QString uid;
    ImportArticleLookup::Cancel cancel;
    ImportArticleLookup::Page page;                  // written by the worker before it reports
};

void BooksImportView::p_analyzePDFMetadata()
{
    if (mClosed || mArticleRun)
        return;                                      // one at a time: a request meanwhile is ignored
    const DBResourceForImportRef item = itemAt(int(mListImport->activeItemIndex()));
    if (!item || !AppBook::isPDFBook(item->file()))
        return;
    const qint64 position = mBookForm ? mBookForm->SliderPages()->value() : 1;
    auto run = std::make_shared<ArticleRun>();
    run->uid = item->uid();
    mArticleRun = run;
    mProgressSearch->show();
    const FolderItem file = item->file();
    QPointer<BooksImportView> self(this);
    QThreadPool::globalInstance()->start([self, run, file, position] {
        run->page = ImportArticleLookup::read(file, position, run->cancel);
        QMetaObject::invokeMethod(qApp, [self, run] {
            if (self)
                self->pp_articleAnalysisEnded(run);
        }, Qt::QueuedConnection);
    });
}

void BooksImportView::pp_cancelArticleAnalysis()
{
    if (!mArticleRun)
        return;
    mArticleRun->cancel.cancel();
    mArticleRun.reset();
    if (!mTimerMDWebSearch || !mTimerMDWebSearch->isRunning())
        mProgressSearch->hide();
    Q_EMIT articleAnalysisEnded(false);
}

void BooksImportView::pp_articleAnalysisEnded(const std::shared_ptr<ArticleRun>& run)
{
    if (run != mArticleRun || run->cancel.cancelled() || mClosed)
        return;                                      // cancelled: it said so then
    mArticleRun.reset();
    if (!mTimerMDWebSearch || !mTimerMDWebSearch->isRunning())
        mProgressSearch->hide();
    // The item of that uid, if it is still listed.
    DBResourceForImportRef item;
    for (int row = 0; !item && row < int(mListImport->count()); ++row) {
        const DBResourceForImportRef candidate = itemAt(row);
        if (candidate && candidate->uid() == run->uid)
            item = candidate;
    }
    const bool applied = item && ImportArticleLookup::apply(*item, run->page);
    if (applied) {
        pp_storeChangedItem(item);
        if (mBookForm && mBookForm->editedItems().contains(item))
            p_editSelection(false);
    }
    Q_EMIT articleAnalysisEnded(applied);
}
