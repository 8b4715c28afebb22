#include "http/LaterResponse.h"

#include "http/Response.h"

#include "core/ThreadHandOver.h"

namespace HTTP {

void LaterResponse::answer(std::shared_ptr<Response> response)
{
    if (response && response->Later) {
        const std::shared_ptr<LaterResponse> inner = response->Later;
        inner->then([self = shared_from_this()](const std::shared_ptr<Response>& given) { self->answer(given); });
        return;
    }
    Done direct;
    {
        const std::lock_guard lock(mMutex);
        if (mAnswered)
            return;
        mAnswered = true;
        mResponse = response;
        if (QObject* receiver = std::exchange(mReceiver, nullptr)) {
            ThreadHandOver::invoke(receiver, [done = std::move(mDone), response] { done(response); });
            mDone = nullptr;
            return;
        }
        direct = std::move(mDone);
        mDone = nullptr;
    }
    if (direct)
        direct(response);
}

void LaterResponse::then(Done f)
{
    std::shared_ptr<Response> given;
    {
        const std::lock_guard lock(mMutex);
        if (!mAnswered) {
            mDone = std::move(f);
            return;
        }
        given = mResponse;
    }
    f(given);
}

bool LaterResponse::await(QObject* receiver, Done done, std::shared_ptr<Response>* given)
{
    const std::lock_guard lock(mMutex);
    if (mAnswered) {
        *given = mResponse;
        return true;
    }
    mReceiver = receiver;
    mDone = std::move(done);
    return false;
}

void LaterResponse::abandon()
{
    Done dropped;
    {
        const std::lock_guard lock(mMutex);
        mAbandoned = true;
        mReceiver = nullptr;
        dropped = std::move(mDone);
        mDone = nullptr;
    }
    // `dropped` goes here, outside the lock: it may own what its receiver shares.
}

bool LaterResponse::isAbandoned() const
{
    const std::lock_guard lock(mMutex);
    return mAbandoned;
}

} // namespace HTTP
