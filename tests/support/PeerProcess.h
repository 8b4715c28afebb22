#pragma once
// PeerProcess: one of our helper programs (a stand-in server) run in a
// process of its own through the tool runner, on a thread of its own, for
// as long as the object lives; its output is kept as it comes. For tests
// and benches that must measure this process alone.

#include "core/ToolRunner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class PeerProcess {
public:
    PeerProcess(const QString& program, const QStringList& arguments)
    {
        mThread = std::thread([this, program, arguments] {
            ToolRequest request;
            request.tool = program;
            request.arguments = arguments;
            request.timeoutMs = 3'600'000;
            request.outputCap = 0;
            request.outputPiece = [this](const QByteArray& piece) {
                std::lock_guard lock(mMutex);
                mOutput += piece;
                mChanged.notify_all();
            };
            const ToolResult result = mRunner.run(request);
            std::lock_guard lock(mMutex);
            mEnded = true;
            mError = result.errorText + QLatin1Char(' ') + QString::fromUtf8(result.standardError);
            mChanged.notify_all();
        });
    }
    ~PeerProcess()
    {
        mRunner.cancel();
        mThread.join();
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The first line, once it has come (empty when the program ended or
    // said nothing within seconds).
    QByteArray firstLine(int seconds = 20)
    {
        std::unique_lock lock(mMutex);
        mChanged.wait_for(lock, std::chrono::seconds(seconds), [this] { return mEnded || mOutput.contains('\n'); });
        const qsizetype end = mOutput.indexOf('\n');
        return end < 0 ? QByteArray() : mOutput.left(end);
    }
    // The lines so far that start with prefix.
    QList<QByteArray> lines(const QByteArray& prefix)
    {
        std::lock_guard lock(mMutex);
        return linesLocked(prefix);
    }
    // The lines that start with prefix once there are at least count of
    // them, or what there is when the program ended or seconds passed. The
    // program may tell what it did a moment after its answer reached us.
    QList<QByteArray> lines(const QByteArray& prefix, qsizetype count, int seconds = 20)
    {
        std::unique_lock lock(mMutex);
        mChanged.wait_for(lock, std::chrono::seconds(seconds), [&] { return mEnded || linesLocked(prefix).size() >= count; });
        return linesLocked(prefix);
    }
    QString error()
    {
        std::lock_guard lock(mMutex);
        return mError;
    }

private:
    QList<QByteArray> linesLocked(const QByteArray& prefix) const
    {
        // Only whole lines: the last piece may still be coming.
        QList<QByteArray> pieces = mOutput.split('\n');
        pieces.removeLast();
        QList<QByteArray> out;
        for (const QByteArray& line : pieces) {
            if (line.startsWith(prefix))
                out.append(line);
        }
        return out;
    }

    ToolRunner mRunner;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mChanged;
    QByteArray mOutput;
    bool mEnded = false;
    QString mError;
};

// fv_cloud_stand_in's port ("port N", its first line); 0 when it did not start.
inline quint16 cloudStandInPort(PeerProcess& standIn)
{
    const QByteArray first = standIn.firstLine();
    return first.startsWith("port ") ? quint16(first.mid(5).toUInt()) : 0;
}
