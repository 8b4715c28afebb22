#pragma once
// ZNTMDQuery: a search for files by name, over our own walk of the file
// system. The query text is one or more clauses
//     kMDItemFSName == 'glob'
// joined by "||", each or all in parentheses or not; a glob's "*" and "?"
// match any run of characters and any one character, and it must match the
// whole name, without regard to case.
//
// The walk covers the search scopes (a file stands for its folder), else the
// user's home folder, and finds regular files only. It never enters hidden
// folders (below a scope), folders holding ".metadata_never_index" (our
// libraries) or links, and visits each folder once.
//
// Lifecycle: no query -> created (setQuery) -> running (run) -> complete or
// stopped. A synchronous run walks on the calling thread and is complete when
// it returns (the flag stays set until isRunning() sees it complete); an
// asynchronous run walks on a thread of its own while count() and item()
// already answer what it has found. stop() is cooperative, waits for the walk
// to end and keeps its results. Destroying the query stops its walk.
// One thread uses a query at a time (its walk thread aside).
//
// Failures raise ZNTException with the query as sender:
//   -50  "Empty or Malformed Query"  a text that is not of the form above
//                                    (the empty text makes no query, silently)
//   -1   "Invalid Index"             item() outside 0 .. count() - 1

#include "core/FolderItem.h"
#include "core/ZNTObject.h"
#include "staging/spotlight/ZNTMDItem.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace ZNTSpotlightLib {

class ZNTMDQuery : public ZNTCoreLib::ZNTObject {
public:
    ZNTMDQuery();
    explicit ZNTMDQuery(const QString& query);
    ~ZNTMDQuery() override;
    ZNTMDQuery(const ZNTMDQuery&) = delete;
    ZNTMDQuery& operator=(const ZNTMDQuery&) = delete;

    bool isValid() const override; // a query is held

    QString query() const;              // empty when none is held
    // A text equal to the current one (ignoring case) keeps the query and its
    // results; another replaces them (a running walk is stopped first).
    void setQuery(const QString& text);
    bool synchronous() const { return mmSynchronous; }
    void setSynchronous(bool synchronous) { mmSynchronous = synchronous; }
    // Adds folders (a file gives its parent; null items are skipped); an
    // empty list removes them all. Ignored while no query is held.
    void setSearchScopes(const QList<FolderItem>& scopes);

    // Starts a walk unless none can (no query) or one is running; the flag.
    bool run();
    bool isRunning();
    qint64 count() const;
    void stop();
    // A new item for the result; nullptr while no query is held.
    std::shared_ptr<ZNTMDItem> item(qint64 index) const;

    // Test hook: the walk calls it after each folder, on the walking thread.
    void testOnlySetFolderHook(std::function<void(const QString& folder)> hook) { mFolderHook = std::move(hook); }

private:
    struct Matcher;
    struct Walk;

    static void pp_walk(const QStringList& roots, const Matcher& matcher, Walk* walk,
                        const std::function<void(const QString&)>& hook);
    void pp_endWalk(); // stops a running walk and waits for its thread
    void pp_clear();

    QString mText;
    std::shared_ptr<const Matcher> mMatcher; // null: no query held
    bool mmRunning = false;
    bool mmSynchronous = false;
    QList<FolderItem> mmSearchScopes;
    std::shared_ptr<Walk> mWalk;
    std::thread mThread;
    std::function<void(const QString&)> mFolderHook;
};

} // namespace ZNTSpotlightLib
