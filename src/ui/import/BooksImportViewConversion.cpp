// The import pane's conversion of the selected books (see BooksImportView.h).

#include "ui/import/BooksImportView.h"

#include "app/services/conversion/AppBookConversionThread.h"

struct BooksImportView::ConversionRun {
};

void BooksImportView::pp_handleBooksConversion(const QString&)
{
}

bool BooksImportView::isConverting() const
{
    return mConversionThread && mConversionThread->isRunning();
}

void BooksImportView::pp_makeConversionThread() {}
void BooksImportView::pp_conversionBegin() {}
void BooksImportView::pp_conversionUpdateUI(const Dictionary&) {}
void BooksImportView::pp_conversionEnded() {}
void BooksImportView::pp_stopConversion() {}
