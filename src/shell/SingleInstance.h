#pragma once
// SingleInstance: one running Folvane per user and preferences folder. The
// running one holds a lock file (flock) and listens on a local socket beside
// it (user-only, named from a hash of the preferences folder); a later start
// hands its files to it and exits.
//
// Claim: the lock decides, never the socket, where there is one: a temporary
// folder where no lock file can be made, or whose file system keeps no
// locks, leaves the socket alone to decide. A start that takes the lock runs:
// only then does it remove a socket that a dead instance left, and listen,
// which it does once its first window is up (listen(); at the latest
// kListenLatestMs after the claim): making the socket costs the start a
// folder made and removed beside it, which may wait on the disk. A start
// that finds the lock held hands its files to the holder, waiting for it to
// listen. The lock goes with the process (a kill included), so a dead
// instance never keeps it; two starts at once after a kill get one runner.
//
// Protocol: the later start writes each file's absolute path, UTF-8, one a
// line, then closes. The running one reads until the peer closes and hands
// each path on (filesReceived), after its own start-up.
//
// Event-loop thread; claim() may wait up to kClaimTimeoutMs, which is why it
// runs before the event loop and any window exist.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandOverTimeoutMs = 2000;
    // How long a start that found the lock held tries to reach its holder.
    static constexpr int kClaimTimeoutMs = 15000;
    // A runner listens by then, whether or not listen() was called.
    static constexpr int kListenLatestMs = 2000;

    enum class Claim {
        Running,    // this start holds the lock (and listens, or will: see listen())
        HandedOver, // another instance runs and took the files: this one exits
        Unanswered, // another start holds the lock but never listened in time
    };

    explicit SingleInstance(const QString& preferencesFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString serverName(const QString& preferencesFolder);
    Claim claim(const QStringList& absolutePaths);
    QString name() const { return mName; }
    // The lock file, beside the socket.
    QString lockPath() const;
    // Once claim() answered Running: opens the socket for later starts, at
    // most once (at once when it already listens or never claimed).
    void listen();

Q_SIGNALS:
    void filesReceived(const QStringList& absolutePaths);

private:
    // True when a listening instance took the files.
    bool handOver(const QStringList& absolutePaths);
    // Listens, removing first a socket that a dead instance left (the lock is held).
    bool p_listen();

    QString mName;
    QLocalServer mServer;
    int mLockFd = -1; // held (flock) while this instance runs
    bool mListenDue = false; // claimed with the lock, socket not made yet
};
