#pragma once
// BooksImportView::Hosts: the one object through which the import pane's
// pieces reach the pane. Each piece declares what it asks of its owner as
// a Host in its own header; this class implements them all for the pane,
// each call going to the pane's own step (defined beside that step, in the
// pane's source of the same concern). The pane owns it and makes it before
// the pieces it answers. Event-loop thread only.

#include "ui/import/BooksImportView.h"

class BooksImportView::Hosts final : public ImportScanSession::Host, public ImportConversionJob::Host {
public:
    explicit Hosts(BooksImportView& pane) : mPane(pane) {}

    // ---- ImportScanSession (BooksImportView.cpp)
    void scanProgress(const ImportScan::Progress& progress) override;
    void scanStaged(const QList<DBResourceForImportRef>& items) override;
    void scanClearsRows() override;
    void scanStarting() override;
    void scanEnded() override;
    void otherLibraryUnreadable() override;

    // ---- ImportConversionJob (BooksImportViewConversion.cpp)
    void conversionBegan(qint64 books) override;
    void conversionConverting(const QString& title) override;
    void conversionNoneSuitable() override;
    void conversionEnded(const ImportConversionJob::Outcome& outcome) override;

private:
    BooksImportView& mPane;
};
