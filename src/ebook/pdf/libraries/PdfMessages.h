#pragma once
// PdfMessages: where poppler's messages go. Poppler writes a line for every
// fault it meets in a document, through one process-wide callback (its Qt
// interface's debug function; its glib interface's log domain "Poppler",
// whichever of the two set up the library first), and a hostile document
// makes millions of them: a catalogue nesting an array 200,000 deep gave 2.6
// million lines in one import. Both routes come to one handler here, which
// keeps at most kMostLines of each document and writes them to the log
// category "folvane.pdf" with the document's name; when the document is let
// go, one more line says how many were left out.
//
// A message belongs to the document whose Scope is open on the thread that
// poppler reports on (it reports on the caller's thread, inside the call).
// Messages outside every Scope share one budget of kMostLines for the
// process. Any thread; one Document is used by one thread at a time, as its
// poppler document is.

#include <QString>

namespace ZNTPDFLib::PdfMessages {

inline constexpr int kMostLines = 5;

// Routes poppler's messages here; once for the process, on first call.
void install();

// The messages of one document.
class Document {
public:
    explicit Document(const QString& name) : mName(name) {}
    ~Document();                                    // the line of those left out
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void take(const QString& message);

private:
    QString mName;
    int mKept = 0;
    qint64 mLeftOut = 0;
};

// While it lives, the messages on this thread are document's. Scopes nest.
class Scope {
public:
    explicit Scope(Document& document);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Document* mOuter;
};

} // namespace ZNTPDFLib::PdfMessages
