#include "http/LaterResponse.h"

#include "http/Response.h"

#include "core/ThreadHandOver.h"

namespace HTTP {

LaterResponse::~LaterResponse()
{
    // A follower held by nothing else would go inside this destructor, its
    // own follower inside its destructor, and so on down the chain: taken
    // apart here a link at a time instead.
    std::shared_ptr<LaterResponse> next = std::move(mFollower);
    while (next && next.use_count() == 1) {
        std::shared_ptr<LaterResponse> after;
        {
            const std::lock_guard lock(next->mMutex);
            after = std::move(next->mFollower);
        }
        next = std::move(after);
    }
}

void LaterResponse::answer(std::shared_ptr<Response> response)
{
    std::shared_ptr<LaterResponse> current = shared_from_this();
    while (current) {
        if (response && response->Later) {
            const std::shared_ptr<LaterResponse> inner = response->Later;
            if (inner == current) {
                response = nullptr;                  // a wait on itself would never end
                continue;
            }
            const std::lock_guard lock(inner->mMutex);
            if (!inner->mAnswered) {
                inner->mFollower = std::move(current); // answered when it is
                return;
            }
            response = inner->mResponse;
            continue;
        }
        current = current->p_settle(response);
    }
}

std::shared_ptr<LaterResponse> LaterResponse::p_settle(const std::shared_ptr<Response>& response)
{
    Done direct;
    std::shared_ptr<LaterResponse> follower;
    {
        const std::lock_guard lock(mMutex);
        if (mAnswered)
            return nullptr;
        mAnswered = true;
        mResponse = response;
        follower = std::move(mFollower);
        if (QObject* receiver = std::exchange(mReceiver, nullptr))
            ThreadHandOver::invoke(receiver, [done = std::move(mDone), response] { done(response); });
        else
            direct = std::move(mDone);
        mDone = nullptr;
    }
    if (direct)
        direct(response);
    return follower;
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
