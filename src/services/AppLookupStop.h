#pragma once
// AppLookupStop: the stop of a web look-up that runs on a worker. The
// worker names the session it is waiting on (watch); cancel(), from any
// thread, ends that session's request and every later step of the look-up.

#include "webservices/core/ZNTMDSessionBase.h"

#include <mutex>

class AppLookupStop {
public:
    void cancel()
    {
        const std::lock_guard lock(mMutex);
        mCancelled = true;
        if (mSession)
            mSession->cancel();
    }
    bool cancelled() const
    {
        const std::lock_guard lock(mMutex);
        return mCancelled;
    }
    // The session the worker waits on now (none: no longer any); false when
    // the look-up is cancelled already.
    bool watch(ZNTWebServicesCoreLib::ZNTMDSessionBase* session)
    {
        const std::lock_guard lock(mMutex);
        mSession = mCancelled ? nullptr : session;
        return !mCancelled;
    }

private:
    mutable std::mutex mMutex;
    bool mCancelled = false;                               // guarded by mMutex
    ZNTWebServicesCoreLib::ZNTMDSessionBase* mSession = nullptr; // guarded by mMutex
};
