#pragma once
// SingleInstance: one running Folvane per user and preferences folder. The
// first start listens on a local socket (user-only, named from a hash of the
// preferences folder); a later start hands its files to it and exits.
//
// Protocol: the later start writes each file's absolute path, UTF-8, one a
// line, then closes. The running one reads until the peer closes and hands
// each path on (filesReceived), after its own start-up.
//
// Event-loop thread; handOver() may wait up to its time-out, which is why it
// runs before the event loop and any window exist.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandOverTimeoutMs = 2000;

    explicit SingleInstance(const QString& preferencesFolder, QObject* parent = nullptr);

    static QString serverName(const QString& preferencesFolder);
    // True when another instance runs and took the files: this one exits.
    bool handOver(const QStringList& absolutePaths);
    // Starts listening (a stale socket of a dead instance is removed first).
    bool listen();
    QString name() const { return mName; }

Q_SIGNALS:
    void filesReceived(const QStringList& absolutePaths);

private:
    QString mName;
    QLocalServer mServer;
};
