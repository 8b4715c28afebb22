#pragma once
// TextDocumentLoader: the text pane's worker. It reads the text of a text
// book (ZNTEBookRTF::textFileAt: an RTF file, an RTFD package's "TXT.rtf",
// plain text) into a ZNTTextData, RTF as bytes in the code pages it names
// and anything else as UTF-8, and turns it into a text document in the font
// given. A long book (over kOpeningBytes) is first reported by its opening
// alone, the document of its first kOpeningBytes, so that its first screen
// shows while the rest is read; then the whole is reported. A book without
// text (no file, an empty file, RTF that cannot be read) reports none.
//
// Documents are not laid out here (a layout keeps font data of the thread
// that made it: the receiver gives a document its layout). Each is built off
// the interface thread and moved to it before it is reported; from then on
// it belongs to that thread. The run stops at its safe points (between
// reading, building and handing over); what a stopped run made is never
// reported. Threads: load() and the reports on the owning thread, the run
// on the worker.

#include "core/ZNTTypedGUIThread.h"

#include <QFont>
#include <QString>
#include <functional>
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
    std::unique_ptr<QTextDocument> take();

private:
    std::unique_ptr<QTextDocument> mDocument;
};

struct TextOpeningLoaded {
    std::shared_ptr<TextDocumentHandOver> document;  // the opening of a long book
};
struct TextDocumentLoaded {
    std::shared_ptr<TextDocumentHandOver> document;  // the whole text; none: the book has no text
};
using TextDocumentLoadReport = std::variant<TextOpeningLoaded, TextDocumentLoaded>;

class TextDocumentLoader : public ZNTCoreThreadLib::ZNTTypedGUIThread<TextDocumentLoadReport> {
public:
    using Report = TextDocumentLoadReport;
    static constexpr qint64 kOpeningBytes = 256 * 1024;

    explicit TextDocumentLoader(QObject* parent = nullptr) : ZNTTypedGUIThread(parent) {}

    // Starts reading the book at location (its file URL).
    void load(const QString& location, const QFont& font);

    // The work of a run, on the calling thread (benchmarks time them alone):
    // the whole document, or none; the opening's, none for a book that is
    // not long. Each document belongs to the calling thread.
    static std::unique_ptr<QTextDocument> documentFor(const QString& location, const QFont& font,
                                                      const std::function<void()>& safePoint = {});
    static std::unique_ptr<QTextDocument> openingFor(const QString& location, const QFont& font);

protected:
    void onRun() override;

private:
    QString mLocation;
    QFont mFont;
};
