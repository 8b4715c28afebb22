/*
 * Turns a query text into a matcher and walks folder trees with it, collecting the paths of
 * matching files. setQuery parses the text into globs and builds the matcher; run resolves the
 * scopes and calls pp_walk, directly or on a thread; count and item read the results. Query and
 * walk share one Walk, whose list is guarded by a mutex and whose flags are atomic, so results can
 * be read while the walk goes on. pp_endWalk comes before a walk is replaced or dropped, because
 * assigning to a std::thread that is still joinable ends the program.
 */
#include "staging/spotlight/ZNTMDQuery.h"

#include "core/ZNTException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZNTSpotlightLib {

namespace {

const QString kMalformed = QStringLiteral("Empty or Malformed Query");

// Reads the query grammar:
//   expr   := term ("||" term)*
//   term   := "(" expr ")" | clause
//   clause := "kMDItemFSName" "==" "'" glob "'"
// with blanks allowed between tokens. Collects the globs; false on anything else.
class QueryParser {
public:
    explicit QueryParser(const QString& text) : mText(text) {}

    bool parse(QStringList& globs)
    {
        if (!pp_expr(globs, 0))
            return false;
        pp_blanks();
        // Text left over after a complete expression makes the whole query malformed. On failure
        // globs may already hold some entries.
        return mPos == mText.size();
    }

private:
    bool pp_expr(QStringList& globs, int depth)
    {
        // Each open parenthesis costs a level of recursion, so the limit bounds the stack: 32
        // nested pairs still parse, a 33rd fails.
        if (depth > 32 || !pp_term(globs, depth))
            return false;
        while (pp_accept(u"||")) {
            if (!pp_term(globs, depth))
                return false;
        }
        return true;
    }

    bool pp_term(QStringList& globs, int depth)
    {
        if (pp_accept(u"("))
            return pp_expr(globs, depth + 1) && pp_accept(u")");
        if (!pp_accept(u"kMDItemFSName") || !pp_accept(u"==") || !pp_accept(u"'"))
            return false;
        // The glob runs to the next quote, with no escape, so it cannot contain one. Blanks after
        // the opening quote belong to it: ' a' is a blank and an "a".
        const qsizetype end = mText.indexOf(u'\'', mPos);
        if (end < 0)
            return false;
        globs.append(mText.mid(mPos, end - mPos));
        mPos = end + 1;
        return true;
    }

    void pp_blanks()
    {
        while (mPos < mText.size() && mText[mPos].isSpace())
            ++mPos;
    }

    bool pp_accept(QStringView token)
    {
        pp_blanks();
        // A failed match consumes at most blanks, so the caller can try another token at the same
        // place.
        if (!QStringView(mText).mid(mPos).startsWith(token))
            return false;
        mPos += token.size();
        return true;
    }

    const QString& mText;
    qsizetype mPos = 0;
};

QString pp_globPattern(const QString& glob)
{
    // Everything but the two wildcards is escaped: "a?.t*" becomes "a.\.t.*".
    QString pattern;
    for (const QChar c : glob) {
        if (c == u'*')
            pattern += QStringLiteral(".*");
        else if (c == u'?')
            pattern += u'.';
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    return pattern;
}

} // namespace

// Built by setQuery and const from then on, so a walk thread can go on reading it after the query
// has dropped its own reference.
struct ZNTMDQuery::Matcher {
    QRegularExpression names;
    // The globs in small letters, when all of them are ASCII: then a name's
    // bytes are matched as they are read, without decoding each name.
    QList<QByteArray> asciiGlobs;
};

namespace {

char pp_lower(char c)
{
    // Only A to Z change, whatever the locale; the bytes of multi-byte UTF-8 characters pass
    // through untouched.
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// One UTF-8 character further.
const char* pp_nextChar(const char* s)
{
    // Continuation bytes have the form 10xxxxxx. The closing NUL does not, so the loop cannot run
    // past the end.
    ++s;
    while ((*s & 0xC0) == 0x80)
        ++s;
    return s;
}

// Whether the whole name matches the glob ('*' any run, '?' one character),
// ASCII letters without regard to case. Both end in NUL.
bool pp_asciiGlob(const char* name, const char* glob)
{
    // star is the glob just after the latest '*', resume the place in the name where that '*'
    // stops for now. On a mismatch the '*' takes one more character and matching restarts there.
    // With "*.txt" and "a.b.txt", the first "." matches but "b" is not "t", so resume moves on
    // until ".txt" fits. Retrying the latest '*' is enough, as earlier ones can keep their
    // shortest run.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*glob == '?') {
            name = pp_nextChar(name);
            ++glob;
        } else if (*glob == '*') {
            star = ++glob;
            resume = name;
        } else if (*glob && pp_lower(*name) == *glob) {
            ++name;
            ++glob;
        } else if (star) {
            glob = star;
            resume = pp_nextChar(resume);
            name = resume;
        } else {
            return false;
        }
    }
    // The name is used up; only stars, which also match an empty run, may remain.
    while (*glob == '*')
        ++glob;
    return *glob == 0;
}

bool pp_matches(const char* name, const QRegularExpression& names, const QList<QByteArray>& asciiGlobs)
{
    // An empty list means that some glob is not ASCII, since a parsed query has at least one glob.
    // Case beyond ASCII needs the decoded name.
    if (asciiGlobs.isEmpty())
        return names.match(QFile::decodeName(name)).hasMatch();
    for (const QByteArray& glob : asciiGlobs) {
        if (pp_asciiGlob(name, glob.constData()))
            return true;
    }
    return false;
}

} // namespace

// What a walk shares with the query: its results and its two flags.
struct ZNTMDQuery::Walk {
    QMutex mutex;
    QStringList found; // guarded by mutex
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

// Depth first from each root, each folder once (by device and inode, so
// overlapping scopes do not repeat a folder). Links are never followed:
// entries are typed without following them.
void ZNTMDQuery::pp_walk(const QStringList& roots, const Matcher& matcher, Walk* walk,
                         const std::function<void(const QString&)>& hook)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<QByteArray> pending;
    // The stack is read from its back, so pushing in reverse walks the first scope first.
    for (auto it = roots.crbegin(); it != roots.crend(); ++it)
        pending.push_back(QFile::encodeName(*it));
    QStringList found;
    // The flag is looked at between folders: a folder already begun is read to its end and its
    // results are kept.
    while (!pending.empty() && !walk->stop.load(std::memory_order_relaxed)) {
        const QByteArray folder = pending.back();
        pending.pop_back();
        // O_NOFOLLOW refuses a folder that was replaced by a link after it was listed. A folder
        // that cannot be opened is skipped.
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // The marker is looked up through the open descriptor, before any entry is read, so
        // nothing below is queued from here. This applies to a scope itself too.
        if (::fstat(fd, &info) != 0 || !seen.insert({info.st_dev, info.st_ino}).second
            || ::faccessat(fd, ".metadata_never_index", F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
            ::close(fd);
            continue;
        }
        // On success the stream owns the descriptor and closedir closes it; only on failure is it
        // closed by hand.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        std::vector<QByteArray> subfolders;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = entry->d_type;
            // Some file systems do not report a type. What is neither folder nor regular file
            // becomes DT_LNK here, which neither branch below handles.
            if (type == DT_UNKNOWN) {
                struct stat entryInfo {};
                if (::fstatat(fd, name, &entryInfo, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(entryInfo.st_mode) ? DT_DIR : S_ISREG(entryInfo.st_mode) ? DT_REG : DT_LNK;
            }
            if (type == DT_DIR) {
                // Only folders are held back for a leading dot; hidden files are still matched.
                if (name[0] != '.')
                    subfolders.push_back(folder + '/' + name);
            } else if (type == DT_REG) {
                if (pp_matches(name, matcher.names, matcher.asciiGlobs))
                    found.append(QFile::decodeName(folder + '/' + name));
            }
        }
        ::closedir(dir);
        // Results are published once per folder, which keeps locking rare, and the lock is
        // released before the hook runs, so the hook may call count().
        if (!found.isEmpty()) {
            QMutexLocker lock(&walk->mutex);
            walk->found += found;
            found.clear();
        }
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            pending.push_back(std::move(*it));
        if (hook)
            hook(QFile::decodeName(folder));
    }
    // Set after the last results are published, so whoever sees it set also finds them all.
    walk->done.store(true);
}

ZNTMDQuery::ZNTMDQuery() = default;

ZNTMDQuery::ZNTMDQuery(const QString& query)
{
    setQuery(query);
}

ZNTMDQuery::~ZNTMDQuery()
{
    pp_endWalk();
}

bool ZNTMDQuery::isValid() const
{
    return mMatcher != nullptr;
}

QString ZNTMDQuery::query() const
{
    return mMatcher ? mText : QString();
}

void ZNTMDQuery::pp_endWalk()
{
    if (mWalk)
        mWalk->stop.store(true);
    // A stop from the walk itself (through the folder hook) cannot wait for it.
    if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id())
        mThread.join();
}

void ZNTMDQuery::pp_clear()
{
    pp_endWalk();
    mWalk.reset();
    mMatcher.reset();
    mText.clear();
}

void ZNTMDQuery::setQuery(const QString& text)
{
    if (mMatcher && text.compare(mText, Qt::CaseInsensitive) == 0)
        return;
    // Cleared before parsing, so a malformed text leaves no query held and the former results
    // gone. The search scopes stay.
    pp_clear();
    if (text.isEmpty())
        return;
    QStringList globs;
    if (!QueryParser(text).parse(globs))
        throw ZNTCoreLib::ZNTException(-50, kMalformed, this);
    QStringList alternatives;
    for (const QString& glob : globs)
        alternatives.append(pp_globPattern(glob));
    // \A and \z: a name may end in a newline, which $ would let through.
    auto matcher = std::make_shared<Matcher>();
    // The group makes both anchors hold for every alternative: "a*" and "b" give \A(?:a.*|b)\z.
    // The dot option lets wildcards match a newline in a name.
    matcher->names = QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(alternatives.join(u'|')),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::DotMatchesEverythingOption);
    matcher->names.optimize();
    if (!matcher->names.isValid())
        throw ZNTCoreLib::ZNTException(-50, kMalformed, this);
    // NUL is excluded as well, because pp_asciiGlob takes it for the end of the glob.
    const bool ascii = std::all_of(globs.cbegin(), globs.cend(), [](const QString& glob) {
        return std::all_of(glob.cbegin(), glob.cend(), [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; });
    });
    if (ascii) {
        for (const QString& glob : globs)
            matcher->asciiGlobs.append(glob.toLatin1().toLower());
    }
    mMatcher = std::move(matcher);
    mText = text;
}

void ZNTMDQuery::setSearchScopes(const QList<FolderItem>& scopes)
{
    if (!mMatcher)
        return;
    if (scopes.isEmpty()) {
        mmSearchScopes.clear();
        return;
    }
    for (const FolderItem& scope : scopes) {
        if (scope.isNull())
            continue;
        mmSearchScopes.append(scope.isFolder() ? scope : scope.parent());
    }
}

bool ZNTMDQuery::run()
{
    if (!mMatcher || isRunning())
        return mmRunning;
    // A walk that ended by itself leaves its thread joinable; it is joined here before mThread is
    // assigned again.
    pp_endWalk();
    QStringList roots;
    for (const FolderItem& scope : mmSearchScopes) {
        // A scope given through a link is searched where the link leads.
        const QString canonical = QFileInfo(scope.path()).canonicalFilePath();
        if (!canonical.isEmpty())
            roots.append(canonical);
    }
    // Tests the scopes, not the roots: when every given scope has vanished, nothing is walked,
    // rather than the home folder.
    if (mmSearchScopes.isEmpty())
        roots.append(QDir::homePath());
    mWalk = std::make_shared<Walk>();
    mmRunning = true;
    if (mmSynchronous) {
        pp_walk(roots, *mMatcher, mWalk.get(), mFolderHook); // a stop() from the hook clears the flag
    } else {
        // The thread holds its own references: the walk state and the matcher.
        mThread = std::thread([walk = mWalk, matcher = mMatcher, roots, hook = mFolderHook] {
            pp_walk(roots, *matcher, walk.get(), hook);
        });
    }
    return mmRunning;
}

bool ZNTMDQuery::isRunning()
{
    // The walk does not touch mmRunning itself; its end shows only once this reads the done flag.
    if (mMatcher && mmRunning && mWalk)
        mmRunning = !mWalk->done.load();
    return mmRunning;
}

qint64 ZNTMDQuery::count() const
{
    if (!mMatcher || !mWalk)
        return 0;
    QMutexLocker lock(&mWalk->mutex);
    return mWalk->found.size();
}

void ZNTMDQuery::stop()
{
    if (!mMatcher || !mmRunning)
        return;
    pp_endWalk();
    mmRunning = false;
}

std::shared_ptr<ZNTMDItem> ZNTMDQuery::item(qint64 index) const
{
    if (!mMatcher)
        return nullptr;
    QString path;
    // The path is copied under the lock, as the walk may be appending. Results are only appended,
    // so an index keeps its file for the whole walk.
    if (mWalk) {
        QMutexLocker lock(&mWalk->mutex);
        if (index >= 0 && index < mWalk->found.size())
            path = mWalk->found.at(index);
    }
    if (path.isEmpty())
        throw ZNTCoreLib::ZNTException(-1, QStringLiteral("Invalid Index"), this);
    // The constructor is private to the item and its friend, so std::make_shared could not call
    // it.
    return std::shared_ptr<ZNTMDItem>(new ZNTMDItem(ZNTMDItem::FoundByQuery{}, path));
}

} // namespace ZNTSpotlightLib
