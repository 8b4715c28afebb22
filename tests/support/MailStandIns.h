#pragma once
// Stand-ins for sending by mail:
//  - the transport setting ("mail.plist" in the preferences folder);
//  - a recording transport: a script that keeps its arguments and its
//    standard input and exits as told;
//  - a stand-in SMTP server on 127.0.0.1 (Python's aiosmtpd, run through
//    the tool runner for as long as the object lives) and the msmtp set-up
//    that sends to it. Each message it takes is written to a file of the
//    folder given, and a line "message <recipients> <file>" tells of it;
//    tests wait for those lines, never for a fixed time. A server that
//    holds its messages keeps each one unanswered once it has all of it
//    ("holding <n>"), until release(): the send is in flight until then.
//    One that stops reading midway through a message's body ("midway")
//    leaves the sender with most of the body still to write until
//    release(); it marks the moment it reads on with the file "resumed".

#include "base/ServiceSettings.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Names program as the mail transport in the user's "mail.plist".
inline void setMailTransport(const QString& program)
{
    const QString file = ZNTApplicationLib::ServiceSettings(QStringLiteral("mail.plist")).userFile().path();
    writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>transport</key>"
                    "<string>" + program.toHtmlEscaped().toUtf8() + "</string></dict></plist>\n");
}

// A transport in folder (made) that keeps its arguments, one a line, in
// "arguments" and its standard input in "message.eml" beside itself, says
// words on standard error and exits with status; named in the setting.
class RecordingTransport {
public:
    explicit RecordingTransport(const QString& folder, int status = 0, const QByteArray& words = QByteArray())
        : mFolder(folder)
    {
        QDir().mkpath(folder);
        const QString path = writeFile(folder + QStringLiteral("/sendmail"),
                                       "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/arguments\"\n"
                                       "cat > \"$d/message.eml\"\nprintf '%s' '" + words + "' >&2\nexit "
                                           + QByteArray::number(status) + "\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        setMailTransport(path);
    }
    QString message() const { return mFolder + QStringLiteral("/message.eml"); }
    bool ran() const { return QFile::exists(message()); }
    void forget() const { QFile::remove(message()); }
    QStringList arguments() const
    {
        const QByteArray bytes = readFile(mFolder + QStringLiteral("/arguments"));
        return bytes.isEmpty() ? QStringList() : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString mFolder;
};

class SmtpStandIn {
public:
    // Whether the server and msmtp can run here.
    static bool available()
    {
        if (ToolRunner::toolPath(QStringLiteral("msmtp")).isEmpty())
            return false;
        ToolRequest probe;
        probe.tool = QStringLiteral("python3");
        probe.arguments = {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")};
        return ToolRunner().run(probe).succeeded();
    }

    enum class Answer {
        AtOnce,
        WhenReleased,                                // each message waits for release() (or two minutes)
        MidwayUntilReleased,                         // reading stops a megabyte into the body until release() (or a minute)
    };
    explicit SmtpStandIn(const QString& folder, Answer answer = Answer::AtOnce)
        : mFolder(folder)
        , mPeer(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), folder,
                                            modeName(answer)})
    {
        const QByteArray first = mPeer.firstLine(60);
        mPort = first.startsWith("port ") ? quint16(first.mid(5).toUInt()) : 0;
    }

    quint16 port() const { return mPort; }
    // The files of the messages taken, once there are count of them (what
    // there is after seconds).
    QStringList messages(qsizetype count, int seconds = 120)
    {
        QStringList files;
        for (const QByteArray& line : mPeer.lines("message ", count, seconds))
            files << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
        return files;
    }
    // The recipients of each message taken so far, as the envelope gave them.
    QStringList recipients()
    {
        QStringList out;
        for (const QByteArray& line : mPeer.lines("message "))
            out << QString::fromUtf8(line.split(' ').value(1));
        return out;
    }
    QString error() { return mPeer.error(); }
    // Whether a message waits unanswered (a server that holds them).
    bool holding() { return !mPeer.lines("holding ").isEmpty(); }
    // Whether reading stopped midway through a body (MidwayUntilReleased),
    // and whether it went on again (told before any more is read).
    bool midway() { return !mPeer.lines("midway").isEmpty(); }
    bool resumed() const { return QFile::exists(mFolder + QStringLiteral("/resumed")); }
    // The messages held and to come are answered.
    void release() const { writeFile(mFolder + QStringLiteral("/release"), "go"); }

    // A msmtp configuration for port in home (~/.msmtprc, mode 0600, as
    // msmtp demands): no authentication, no TLS, the account's sender.
    static bool configureMsmtp(const QString& home, quint16 port)
    {
        const QString path = home + QStringLiteral("/.msmtprc");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write("defaults\nauth off\ntls off\n\naccount default\nhost 127.0.0.1\nport " + QByteArray::number(port)
                   + "\nfrom folvane-test@example.test\n");
        file.close();
        return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

private:
    static QString modeName(Answer answer)
    {
        switch (answer) {
        case Answer::WhenReleased:
            return QStringLiteral("hold");
        case Answer::MidwayUntilReleased:
            return QStringLiteral("midway");
        case Answer::AtOnce:
            break;
        }
        return QStringLiteral("answer");
    }

    static constexpr const char* kScript = R"py(
import asyncio, os, socket, socketserver, sys, time

folder = sys.argv[1]
hold = sys.argv[2] == "hold"
count = 0

def wait_for_release(seconds):
    release = os.path.join(folder, "release")
    deadline = time.monotonic() + seconds
    while not os.path.exists(release) and time.monotonic() < deadline:
        time.sleep(0.01)

# Plain SMTP that stops reading a megabyte into each body: aiosmtpd only
# hands over a body once it has all of it.
class Midway(socketserver.StreamRequestHandler):
    def handle(self):
        global count
        def say(text):
            self.wfile.write(text.encode() + b"\r\n")
            self.wfile.flush()
        say("220 stand-in ESMTP")
        rcpts = []
        while True:
            line = self.rfile.readline()
            if not line:
                return
            verb = line.strip().upper()
            if verb.startswith(b"EHLO") or verb.startswith(b"HELO"):
                say("250 stand-in")
            elif verb.startswith(b"MAIL"):
                rcpts = []
                say("250 OK")
            elif verb.startswith(b"RCPT"):
                rcpts.append(line.strip()[8:].strip(b"<> ").decode())
                say("250 OK")
            elif verb == b"DATA":
                say("354 go on")
                body = bytearray()
                paused = False
                while True:
                    piece = self.rfile.readline()
                    if not piece:
                        return
                    if piece in (b".\r\n", b".\n"):
                        break
                    body += piece[1:] if piece.startswith(b".") else piece
                    if not paused and len(body) >= 1024 * 1024:
                        paused = True
                        print("midway %d" % len(body), flush=True)
                        wait_for_release(60)
                        open(os.path.join(folder, "resumed"), "wb").close()
                count += 1
                path = os.path.join(folder, "message-%d.eml" % count)
                with open(path, "wb") as out:
                    out.write(body)
                print("message %s %s" % (",".join(rcpts), path), flush=True)
                say("250 OK")
            elif verb == b"QUIT":
                say("221 bye")
                return
            else:
                say("250 OK")

if sys.argv[2] == "midway":
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Midway)
    server.daemon_threads = True
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()
    sys.exit(0)

from aiosmtpd.controller import Controller

class Keeper:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        if hold:
            print("holding %d" % count, flush=True)
            release = os.path.join(folder, "release")
            deadline = time.monotonic() + 120
            while not os.path.exists(release) and time.monotonic() < deadline:
                await asyncio.sleep(0.01)
        path = os.path.join(folder, "message-%d.eml" % count)
        with open(path, "wb") as out:
            out.write(envelope.original_content or envelope.content)
        print("message %s %s" % (",".join(envelope.rcpt_tos), path), flush=True)
        return "250 OK"

probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
controller = Controller(Keeper(), hostname="127.0.0.1", port=port, data_size_limit=0)
controller.start()
print("port %d" % port, flush=True)
try:
    while True:
        time.sleep(3600)
finally:
    controller.stop()
)py";

    QString mFolder;
    PeerProcess mPeer;
    quint16 mPort = 0;
};
