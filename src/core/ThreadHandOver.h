#pragma once
// Hand-overs between threads that ThreadSanitizer cannot see. Qt is not
// built for it: its own locks (a QMutex waits on a futex), a QThreadPool's
// queue and the event loop order one thread's work before another's where
// the sanitizer cannot tell, and it reports races that are none. Where work
// crosses threads that way, the giving thread calls give() and the taking
// thread take() on one object (any stable address), so that a sanitizer
// build (-DFOLVANE_SANITIZE=thread) sees the order; a task for a pool is
// made by task(), a call on another object's thread by invoke(). Nothing
// in other builds. Any thread.

#include <QMetaObject>
#include <QRunnable>

#include <functional>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ThreadHandOver {

// Everything this thread did so far comes before what follows take(what).
inline void give([[maybe_unused]] const void* what)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(what));
#endif
}

inline void take([[maybe_unused]] const void* what)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(what));
#endif
}

// A task for QThreadPool::start (which deletes it once run) whose work comes
// after everything the calling thread did before.
inline QRunnable* task(std::function<void()> work)
{
    class Task final : public QRunnable {
    public:
        explicit Task(std::function<void()> work) : mWork(std::move(work)) {}
        void run() override
        {
            take(this);
            mWork();
        }

    private:
        std::function<void()> mWork;
    };
    auto* made = new Task(std::move(work));
    give(made);
    return made;
}

// A call posted to another thread: whatever built it, and the copy that Qt
// keeps of it, come before it runs; a blocking caller then sees what it did.
template <class Work>
class PostedCall {
public:
    PostedCall(const void* context, Work work, bool blocking)
        : mContext(context), mWork(std::move(work)), mBlocking(blocking)
    {
    }
    PostedCall(PostedCall&& other)
        : mContext(other.mContext), mWork(std::move(other.mWork)), mBlocking(other.mBlocking)
    {
        give(this);
    }
    PostedCall(const PostedCall& other)
        : mContext(other.mContext), mWork(other.mWork), mBlocking(other.mBlocking)
    {
        give(this);
    }
    PostedCall& operator=(const PostedCall&) = delete;
    // Qt keeps a copy until both the poster and the event let it go: the
    // last may be the poster, once the call has run.
    ~PostedCall() { take(this); }

    void operator()()
    {
        take(this);
        mWork();
        give(this);
        if (mBlocking)
            give(mContext);
    }

private:
    const void* mContext;
    Work mWork;
    bool mBlocking;
};

#if defined(__SANITIZE_THREAD__)
// The end of a blocking call, told through the standard library's lock.
// Qt's own blocking call reads the caller's stack (its place for the
// result) after the call has run and then wakes the caller out of the
// sanitizer's sight: the caller's next use of that stack was reported.
class CallEnd {
public:
    void wait()
    {
        std::unique_lock lock(mMutex);
        mEnded.wait(lock, [this] { return mDone; });
    }
    // Tells once: on the call's thread when the call has run, else when Qt
    // drops the call unrun (its object went first); the moved-from copies
    // tell nothing. The copy Qt keeps may go on either thread, and Qt's
    // count of its holders is out of the sanitizer's sight: whether it has
    // told is an atomic.
    class Teller {
    public:
        explicit Teller(std::shared_ptr<CallEnd> end) : mEnd(std::move(end)) {}
        Teller(Teller&& other) : mEnd(std::move(other.mEnd)), mTold(other.mTold.load()) {}
        Teller(const Teller&) = delete;
        ~Teller() { tell(); }
        void tell()
        {
            if (!mEnd || mTold.exchange(true))
                return;
            {
                const std::lock_guard lock(mEnd->mMutex);
                mEnd->mDone = true;
            }
            mEnd->mEnded.notify_all();
        }

    private:
        std::shared_ptr<CallEnd> mEnd;
        std::atomic<bool> mTold{false};
    };

private:
    std::mutex mMutex;
    std::condition_variable mEnded;
    bool mDone = false;
};
#endif

// QMetaObject::invokeMethod(context, work, type), with the hand-over marked
// both ways (PostedCall).
template <class Work>
bool invoke(QObject* context, Work work, Qt::ConnectionType type = Qt::QueuedConnection)
{
    const bool blocking = type == Qt::BlockingQueuedConnection;
#if defined(__SANITIZE_THREAD__)
    // A blocking call to another thread waits on a CallEnd (Qt refuses one
    // to the caller's own thread).
    if (blocking && context && context->thread() != QThread::currentThread()) {
        const auto end = std::make_shared<CallEnd>();
        auto call = [work = std::move(work), teller = CallEnd::Teller(end)]() mutable {
            work();
            teller.tell();
        };
        const bool posted = QMetaObject::invokeMethod(
            context, PostedCall<decltype(call)>(context, std::move(call), false), Qt::QueuedConnection);
        end->wait();
        return posted;
    }
#endif
    const bool posted = QMetaObject::invokeMethod(context, PostedCall<Work>(context, std::move(work), blocking), type);
    if (blocking)
        take(context);
    return posted;
}

} // namespace ThreadHandOver
