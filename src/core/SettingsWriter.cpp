#include "core/SettingsWriter.h"

#include "core/Dictionary.h"
#include "core/FileSaver.h"
#include "core/ThreadHandOver.h"
#include "core/ZNTXmlPlistParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <condition_variable>
#include <map>
#include <mutex>

// Named: merged sources share their anonymous namespaces.
namespace settingswriter {

using Edit = SettingsWriter::Edit;
using Stored = SettingsWriter::Stored;
using Folder = SettingsWriter::Folder;

struct Reply {
    QPointer<QObject> receiver;
    bool guarded = false;                            // a receiver was given
    std::function<void(bool)> done;
};

// What a writeNow() waits for when a worker saves its edit.
struct Outcome {
    bool finished = false;
    std::optional<QVariant> written;
};

// The writes of one file that one save serves.
struct Job {
    Edit edit;
    bool readsStored = true;                         // false: the edit gives a whole content
    Folder folder = Folder::MustExist;
    QList<Reply> replies;
    QList<std::shared_ptr<Outcome>> outcomes;
};

// Of one file: the save under way and the writes waiting for it.
struct Slot {
    std::optional<Job> running;
    std::optional<Job> waiting;
};

// The standard library's lock and condition, whose waits the thread
// sanitizer sees (a QWaitCondition unlocks its QMutex out of its sight).
struct State {
    std::mutex mutex;
    std::condition_variable changed;                 // a save ended
    std::map<QString, Slot> byFile;                  // by path (nodes stay put); guarded by mutex
    bool held = false;                               // guarded by mutex
};

State& state()
{
    static State shared;
    return shared;
}

// The key and the file saved: the property-list writer's own ".plist" rule.
QString settingsPath(const FolderItem& file)
{
    return ZNTCoreLib::ZNTXmlPlistParser::targetFileFor(file).path();
}

// second laid over first.
Edit joined(Edit first, Edit second)
{
    return [first = std::move(first), second = std::move(second)](const Stored& stored) {
        const QVariant between = first(stored);
        if (!between.isValid())
            return second(stored);
        return second(Stored{true, between});
    };
}

void join(Slot& slot, Job job)
{
    if (!slot.waiting) {
        slot.waiting = std::move(job);
        return;
    }
    Job& waiting = *slot.waiting;
    waiting.edit = joined(std::move(waiting.edit), std::move(job.edit));
    if (job.folder == Folder::Create)
        waiting.folder = Folder::Create;
    waiting.replies += job.replies;
    waiting.outcomes += job.outcomes;
}

void post(const QList<Reply>& replies, bool written)
{
    bool any = false;
    for (const Reply& reply : replies)
        any = any || bool(reply.done);
    QCoreApplication* application = QCoreApplication::instance();
    if (!any || !application)
        return;
    // Posted to the application object: whether a receiver still lives is
    // only known on its own thread.
    ThreadHandOver::invoke(
        application,
        [replies, written] {
            for (const Reply& reply : replies)
                if (reply.done && (!reply.guarded || reply.receiver))
                    reply.done(written);
        },
        Qt::QueuedConnection);
}

// Reads, edits and saves; the root saved or none. A save that fails on the
// disk is reported in words (which file, why, what stays). Runs without the
// lock but for the edit.
std::optional<QVariant> save(const QString& path, const Job& job)
{
    const FolderItem file(path);
    Stored stored;
    if (job.readsStored) {
        stored.exists = file.exists();
        if (stored.exists) {
            const auto reader = ZNTCoreLib::ZNTXmlPlistParser::fromStoredFile(file);
            if (reader.isValid())
                stored.root = reader.data();
        }
    }
    QVariant root;
    {
        std::lock_guard lock(state().mutex);
        root = job.edit(stored);
    }
    if (!ZNTCoreLib::ZNTXmlPlistParser::isWritableRoot(root))
        return std::nullopt;
    FileSaver::Failure failure;
    const QString folder = file.parent().path();
    // A folder that must be there and is not went with what the file was
    // for (a library deleted just after its window closed): the write is
    // dropped, and nothing is made in its place.
    if (job.folder == Folder::MustExist && !QFileInfo(folder).isDir())
        return std::nullopt;
    if (job.folder == Folder::Create && !QDir().mkpath(folder)) {
        failure = {QStringLiteral("Could not save “%1”.").arg(QDir::toNativeSeparators(path)),
                   QStringLiteral("Its folder “%1” could not be made. No file was made.").arg(QDir::toNativeSeparators(folder))};
    } else {
        ZNTCoreLib::ZNTXmlPlistParser writer;
        writer.setData(root);
        failure = FileSaver::save(file, writer.toBytes());
    }
    if (failure.isEmpty())
        return root;
    failure.report(QStringLiteral("SettingsWriter"));
    return std::nullopt;
}

void schedule(const QString& path);

// The save of the waiting job of path, on this thread. The lock is held on
// entry and on return.
std::optional<QVariant> saveWaiting(std::unique_lock<std::mutex>& lock, const QString& path)
{
    State& s = state();
    Slot& slot = s.byFile[path];
    slot.running = std::move(slot.waiting);
    slot.waiting.reset();
    const Job& job = *slot.running;
    lock.unlock();
    const std::optional<QVariant> written = save(path, job);
    lock.lock();
    Slot& after = s.byFile[path];
    const Job done = std::move(*after.running);
    after.running.reset();
    for (const std::shared_ptr<Outcome>& outcome : done.outcomes) {
        outcome->finished = true;
        outcome->written = written;
    }
    if (after.waiting) {
        if (!s.held)
            schedule(path);
    } else {
        s.byFile.erase(path);
    }
    s.changed.notify_all();
    post(done.replies, written.has_value());
    return written;
}

// A worker that saves what waits for path, unless another thread does first.
void schedule(const QString& path)
{
    QThreadPool::globalInstance()->start(ThreadHandOver::task([path] {
        State& s = state();
        std::unique_lock lock(s.mutex);
        const auto slot = s.byFile.find(path);
        if (slot == s.byFile.end() || slot->second.running || !slot->second.waiting || s.held)
            return;
        saveWaiting(lock, path);
    }));
}

void ask(const FolderItem& file, Job job, QObject* context, std::function<void(bool)> done)
{
    if (file.isNull()) {
        post({Reply{context, context != nullptr, std::move(done)}}, false);
        return;
    }
    job.replies.append(Reply{context, context != nullptr, std::move(done)});
    const QString path = settingsPath(file);
    State& s = state();
    std::lock_guard lock(s.mutex);
    Slot& slot = s.byFile[path];
    const bool fresh = !slot.waiting;
    join(slot, std::move(job));
    if (fresh && !slot.running && !s.held)
        schedule(path);
}

std::optional<QVariant> askNow(const FolderItem& file, Job job)
{
    if (file.isNull())
        return std::nullopt;
    const auto outcome = std::make_shared<Outcome>();
    job.outcomes.append(outcome);
    const QString path = settingsPath(file);
    State& s = state();
    std::unique_lock lock(s.mutex);
    join(s.byFile[path], std::move(job));
    for (;;) {
        if (outcome->finished)
            return outcome->written;
        Slot& slot = s.byFile[path];
        if (!slot.running && slot.waiting && slot.waiting->outcomes.contains(outcome))
            return saveWaiting(lock, path);
        s.changed.wait(lock);
    }
}

Edit wholeContent(const QVariant& root)
{
    const QVariant copy = Dictionary::cloneValue(root);
    return [copy](const Stored&) { return Dictionary::cloneValue(copy); };
}

} // namespace settingswriter

void SettingsWriter::write(const FolderItem& file, Edit edit, Folder folder, QObject* context,
                           std::function<void(bool)> done)
{
    settingswriter::ask(file, settingswriter::Job{std::move(edit), true, folder, {}, {}}, context, std::move(done));
}

void SettingsWriter::writeWhole(const FolderItem& file, const QVariant& root, Folder folder, QObject* context,
                                std::function<void(bool)> done)
{
    settingswriter::ask(file, settingswriter::Job{settingswriter::wholeContent(root), false, folder, {}, {}}, context,
                        std::move(done));
}

std::optional<QVariant> SettingsWriter::writeNow(const FolderItem& file, Edit edit, Folder folder)
{
    return settingswriter::askNow(file, settingswriter::Job{std::move(edit), true, folder, {}, {}});
}

std::optional<QVariant> SettingsWriter::writeWholeNow(const FolderItem& file, const QVariant& root, Folder folder)
{
    return settingswriter::askNow(file, settingswriter::Job{settingswriter::wholeContent(root), false, folder, {}, {}});
}

void SettingsWriter::waitForPending()
{
    settingswriter::State& s = settingswriter::state();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&s] { return s.byFile.empty(); });
}

SettingsWriter::Pending SettingsWriter::pendingFor(const FolderItem& file)
{
    Pending pending;
    if (file.isNull())
        return pending;
    settingswriter::State& s = settingswriter::state();
    std::lock_guard lock(s.mutex);
    const auto found = s.byFile.find(settingswriter::settingsPath(file));
    if (found == s.byFile.end())
        return pending;
    const settingswriter::Slot& slot = found->second;
    if (slot.running)
        pending.mEdit = slot.running->edit;
    if (slot.waiting)
        pending.mEdit = pending.mEdit ? settingswriter::joined(pending.mEdit, slot.waiting->edit) : slot.waiting->edit;
    return pending;
}

QVariant SettingsWriter::Pending::appliedTo(const Stored& stored) const
{
    if (!mEdit)
        return QVariant();
    std::lock_guard lock(settingswriter::state().mutex);
    return mEdit(stored);
}

void SettingsWriter::testOnlyHold(bool hold)
{
    settingswriter::State& s = settingswriter::state();
    std::lock_guard lock(s.mutex);
    s.held = hold;
    if (hold)
        return;
    for (const auto& [path, slot] : s.byFile)
        if (slot.waiting && !slot.running)
            settingswriter::schedule(path);
}
