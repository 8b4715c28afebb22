#pragma once
// AppCitation: references of library books in one citation style, made by
// our citation engine (FolvaneCitationEngine) and joined into one RTF text:
// each reference as the engine wrote it, in the engine's order, followed by
// a line end.
//
// The exchange with the engine (its side: src/citation):
//  1. The books' dictionary forms (AppBook::serialize) go, in order, under
//     "books" in a property list written in a private temporary folder
//     (owner-only, made anew for each run and removed after it; never a
//     fixed name in the shared temporary folder, which another user could
//     plant a link at and two windows would overwrite).
//  2. The engine runs through ToolRunner with the argument list "-path",
//     the list file, "-style", the identifier (never a shell), a time-out
//     (kTimeoutMs; a killed engine is a failure) and a cap on its output.
//  3. Its standard output is one XML document: each "cit" child of the root
//     holds one reference as Base64 RTF. A "cit" without text is skipped.
//  4. A book without a publication date carries no "date", so the engine
//     writes its no-date forms.
//
// Failures are never thrown: no style, no engine, an engine that cannot
// start, that ends with a non-zero code or is killed, an empty answer (an
// unknown style ends with 0 and prints nothing) and an answer that does
// not parse each give an empty text with the reason. An answer whose root
// holds no usable "cit" gives the RTF of an empty text (no failure).
//
// Threads: bookCitation() blocks its caller until the engine ends, so it
// belongs on a worker. bookCitationAsync() is the event-loop form: it takes
// the books' dictionary forms on the calling thread (the books belong to
// it), a few milliseconds' worth per turn of the event loop, runs the rest
// on a worker and hands the result to ready on the event loop, unless its
// context is gone by then (then it stops early).

#include "core/FolderItem.h"
#include "model/book/AppBook.h"

#include <QObject>
#include <QString>
#include <functional>

class AppCitation {
public:
    static constexpr int kTimeoutMs = 30'000;
    static constexpr qint64 kOutputCap = 64 * 1024 * 1024; // bytes of the engine's answer kept
    static constexpr QLatin1String kEngineName{"FolvaneCitationEngine"};
    static constexpr QLatin1String kBookListName{"tmpbookslist.plist"};

    struct Result {
        QString rtf;                                 // empty on failure
        QString reason;                              // why it is empty; empty on success
        int references = 0;                          // references joined
        bool ok() const { return reason.isEmpty(); }
    };
    using Ready = std::function<void(const Result&)>;

    // Where the engine is: the file FOLVANE_CITATION_ENGINE names (an
    // absolute path; tests), else FolvaneCitationEngine beside the running
    // executable, else the file FolvaneCitationEngine inside the resource
    // folder "FolvaneCitationEngine.plugin". Empty when none is there.
    static QString enginePath();

    // engine: the program to run; none: enginePath() at each call.
    explicit AppCitation(const FolderItem& engine = FolderItem());

    // The references of books in style (see above). Blocks; not on the
    // event-loop thread.
    Result bookCitation(const QList<AppBookRef>& books, const QString& style) const;
    // Event-loop thread: see above. context none: ready always runs.
    void bookCitationAsync(const QList<AppBookRef>& books, const QString& style, QObject* context,
                           Ready ready) const;

    // The references of an engine answer joined into one RTF text; none
    // (with reason) when the answer is empty or does not parse.
    static Result referencesFromAnswer(const QByteArray& answer);

    void testOnlySetTimeout(int milliseconds) { mTimeoutMs = milliseconds; }

private:
    struct Pending;
    Result pp_run(const QVariantList& forms, const QString& style) const;
    QString pp_engine() const;

    FolderItem mEngine;
    int mTimeoutMs = kTimeoutMs;
};
