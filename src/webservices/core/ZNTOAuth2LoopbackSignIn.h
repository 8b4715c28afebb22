#pragma once
// ZNTOAuth2LoopbackSignIn: the user signs in to a cloud store in the web
// browser; the provider sends the browser back to a listener of ours on
// the loopback, which takes the authorisation code. The code is useless
// without the verifier that only this object knows (PKCE, RFC 7636), and
// is taken only with the state that only this object knows, so neither
// another program on the machine nor a web page can slip in a code of
// its own.
//
// What it makes, once, when constructed:
//   codeVerifier   64 characters of A-Z a-z 0-9 - . _ ~ from the system's
//                  random source (QRandomGenerator::system())
//   codeChallenge  BASE64URL(SHA-256(verifier)), unpadded ("S256")
//   state          128 random bits, BASE64URL, unpadded
//
// The listener: HTTP on 127.0.0.1 only (never another interface), on the
// port given (0: any free port), on a server thread of its own, without
// sessions or cookies, answering only requests that name the loopback as
// their host. Its redirect address is "http://127.0.0.1:<port>/".
//
// States: Idle -> (start) Waiting -> Received | Refused | Cancelled |
// Failed, each final. While Waiting:
//   GET "/" with code and the right state   Received (the code), "Signed in" page
//   GET "/" with error and the right state  Refused (the provider's error), "not signed in" page
//   GET "/" with a wrong or missing state,
//     or neither code nor error, or a state,
//     code or error given twice              400, still Waiting
//   any other path (a browser's favicon)     404, still Waiting
// After a final state every request gets 400 and changes nothing, and the
// listener stops a moment later (once its last page has gone out); the
// destructor stops it at once. The pages are fixed texts: nothing of a
// request is ever echoed into them. A port that cannot be bound is Failed.
//
// Threads: the object belongs to the thread that made it; outcome(),
// waitForOutcome() (workers only: it blocks) and cancel() may be called
// from any thread. The finished handler runs once, on its context's
// thread, as the state becomes final. Nothing here logs the code, the
// verifier or the state.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace HTTP {
class BaseServer;
}

namespace ZNTWebServicesCoreLib {

// Carries the end of a sign-in to its handler's context: a queued signal,
// which Qt drops safely when the context is gone, whatever thread ends it.
class ZNTOAuth2SignInNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

class ZNTOAuth2LoopbackSignIn {
public:
    static constexpr int kVerifierLength = 64;
    static constexpr int kStopDelayMs = 250;      // after a final state, for the last page to go out

    enum class State { Idle, Waiting, Received, Refused, Cancelled, Failed };

    struct Outcome {
        State state = State::Idle;
        QString code;                             // Received: the authorisation code
        QString error;                            // Refused: the provider's "error"
        bool isFinal() const { return state != State::Idle && state != State::Waiting; }
    };

    explicit ZNTOAuth2LoopbackSignIn(quint16 port = 0);
    ~ZNTOAuth2LoopbackSignIn();
    ZNTOAuth2LoopbackSignIn(const ZNTOAuth2LoopbackSignIn&) = delete;
    ZNTOAuth2LoopbackSignIn& operator=(const ZNTOAuth2LoopbackSignIn&) = delete;

    // Starts listening; false (state Failed) when the port cannot be bound.
    bool start();
    quint16 port() const;                         // the port listened on; 0 before start()
    QString redirectUri() const;                  // empty before start()

    QString codeVerifier() const { return mVerifier; }
    QString codeChallenge() const { return challengeFor(mVerifier); }
    QString state() const { return mState; }
    // The S256 challenge of a verifier.
    static QString challengeFor(const QString& verifier);

    Outcome outcome() const;
    // Blocks until the state is final or milliseconds pass (negative: no
    // limit); the outcome then. Workers only.
    Outcome waitForOutcome(int milliseconds) const;
    // Runs once on context's thread when the state becomes final (at once,
    // through the event loop, when it already is).
    void setFinishedHandler(QObject* context, std::function<void(const Outcome&)> finished);
    // Ends a sign-in still waiting as Cancelled; any thread.
    void cancel();

    struct Shared;

private:
    const QString mVerifier;
    const QString mState;
    const quint16 mPort;
    std::shared_ptr<Shared> m;
    QThread* mThread = nullptr;
    HTTP::BaseServer* mServer = nullptr;          // lives on mThread
};

} // namespace ZNTWebServicesCoreLib
