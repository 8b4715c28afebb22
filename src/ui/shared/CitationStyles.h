#pragma once
// CitationStyles: the citation engine's list of styles, read once per
// process by running the engine with "-l" on a worker (through ToolRunner:
// an argument list, a 5 s time-out), so that no menu ever waits on it. Every
// later request is answered from the kept listing; a failed run (missing
// engine, non-zero exit, time-out) keeps nothing and the next request runs
// the engine again.
//
// The engine: the one the references are made with (AppCitation::enginePath:
// the file named by FOLVANE_CITATION_ENGINE, an absolute path, for tests;
// else FolvaneCitationEngine beside the running executable; else the file
// FolvaneCitationEngine inside the resource "FolvaneCitationEngine.plugin").
//
// Nothing runs the engine by itself at start: a menu of styles waits for the
// listing (onceListed) and the application asks for it (listAhead) once its
// first window is in front, and whenever a menu is about to show.
//
// Listing: one style a line; fields separated by tabs, each "key:value";
// the keys "name" and "identifier" (letter case ignored) are read, the value
// running to a second colon or the end of the field. A line gives a style as
// soon as both are non-empty; its later fields are ignored; nothing carries
// over to the next line.
//
// Event-loop thread, except the run itself.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct CitationStyle {
    QString identifier;
    QString name;
};

class CitationStyles {
public:
    static constexpr int kTimeoutMs = 5000;
    using Ready = std::function<void(const QList<CitationStyle>&)>;

    static CitationStyles& shared();

    static QList<CitationStyle> parseListing(const QByteArray& output);
    static QString enginePath();                 // empty when no engine is found

    // Calls ready with the styles: at once when they are listed, else on the
    // event loop once a run succeeds (a run starts unless one is going).
    // ready is dropped when context is destroyed first.
    void whenListed(QObject* context, Ready ready);
    // Calls ready with the styles: at once when they are listed, else once a
    // run (started by someone else) succeeds; starts no run itself. ready is
    // dropped when context is destroyed first.
    void onceListed(QObject* context, Ready ready);
    // Starts a run unless the styles are listed or a run is going; nothing
    // without an engine.
    void listAhead();
    std::optional<QList<CitationStyle>> listed() const { return mListed; }
    bool isRunning() const { return mRunning; }
    int runCount() const { return mRuns; }       // runs started in this process

    void testOnlyReset();                        // forgets the listing (a going run's answer is dropped)
    void testOnlySetTimeout(int milliseconds);

private:
    struct Waiting {
        QObject* context;
        QMetaObject::Connection guard;           // drops the entry when context goes
        Ready ready;
        quint64 id;
    };
    void p_start();
    void p_finished(quint64 generation, bool ok, const QByteArray& output);

    std::optional<QList<CitationStyle>> mListed;
    QList<Waiting> mWaiting;
    bool mRunning = false;
    int mRuns = 0;
    int mTimeoutMs = kTimeoutMs;
    quint64 mGeneration = 0;
    quint64 mNextId = 0;
};
