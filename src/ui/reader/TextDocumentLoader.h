#pragma once
// TextDocumentLoader: the text pane's worker. It reads the text of a text
// book (ZNTEBookRTF::textFileAt: an RTF file, an RTFD package's "TXT.rtf",
// plain text) into a ZNTTextData, RTF as bytes in the code pages it names
// and anything else as UTF-8, turns it into a text document in the font
// given, not laid out (a layout keeps font data of the thread that made it:
// the receiver gives the document its layout), and hands the document to
// the event-loop thread in one report. A book without text
// (no file, an empty file, RTF that cannot be read) reports none.
//
// The document is built off the interface thread and moved to it before it
// is reported; from then on it belongs to that thread. The run stops at its
// safe points (between reading, building and handing over); a document of
// a stopped run is never reported. Threads: load() and the reports on the
// owning thread, the run on the worker.

#include "core/ZNTTypedGUIThread.h"

#include <QFont>
#include <QString>
#include <memory>
#include <variant>

class QTextDocument;

// A document on its way to the event-loop thread: whoever takes it owns it;
// one never taken goes with the last copy of the report (on its own thread).
class TextDocumentHandOver {
public:
    explicit TextDocumentHandOver(std::unique_ptr<QTextDocument> document);
    ~TextDocumentHandOver();
    TextDocumentHandOver(const TextDocumentHandOver&) = delete;
    TextDocumentHandOver& operator=(const TextDocumentHandOver&) = delete;
    std::unique_ptr<QTextDocument> take() { return std::move(mDocument); }

private:
    std::unique_ptr<QTextDocument> mDocument;
};

struct TextDocumentLoaded {
    std::shared_ptr<TextDocumentHandOver> document;  // none: the book has no text
};
using TextDocumentLoadReport = std::variant<TextDocumentLoaded>;

class TextDocumentLoader : public ZNTCoreThreadLib::ZNTTypedGUIThread<TextDocumentLoadReport> {
public:
    using Report = TextDocumentLoadReport;
    using Loaded = TextDocumentLoaded;

    explicit TextDocumentLoader(QObject* parent = nullptr) : ZNTTypedGUIThread(parent) {}

    // Starts reading the book at location (its file URL); a load still
    // going is stopped first.
    void load(const QString& location, const QFont& font);

    // The whole work of a run, on the calling thread: the document (owned
    // by that thread), or none. Benchmarks time it alone.
    static std::unique_ptr<QTextDocument> documentFor(const QString& location, const QFont& font,
                                                      const std::function<void()>& safePoint = {});

protected:
    void onRun() override;

private:
    QString mLocation;
    QFont mFont;
};
