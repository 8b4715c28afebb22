#include "ServerHarness.h"
#include "core/ThreadHandOver.h"


#include <QDeadlineTimer>
#include <QSslSocket>
#include <QTcpSocket>

ServerHost::ServerHost(Factory make, std::function<void(HTTP::BaseServer&)> configure)
{
    mThread.setObjectName(QStringLiteral("test server"));
    mThread.start();
    mContext = new QObject;
    mContext->moveToThread(&mThread);
    QObject::connect(&mThread, &QThread::finished, mContext, &QObject::deleteLater);
    run([&] {
        mServer = make();
        mServer->setPort(0);
        if (configure)
            configure(*mServer);
        mListening = mServer->listen();
        mPort = mServer->serverPort();
    });
}

ServerHost::~ServerHost()
{
    run([this] { delete mServer; });
    mThread.quit();
    mThread.wait();
}

void ServerHost::run(const std::function<void()>& f)
{
    ThreadHandOver::invoke(mContext, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

std::function<void(const QString&, int)> LogRecorder::handler()
{
    return [this](const QString& line, int level) {
        QMutexLocker lock(&mMutex);
        mLines.append(QString::number(level) + u'|' + line.trimmed());
    };
}

QStringList LogRecorder::lines() const
{
    QMutexLocker lock(&mMutex);
    return mLines;
}

bool LogRecorder::contains(const QString& text) const
{
    QMutexLocker lock(&mMutex);
    for (const QString& line : mLines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

QByteArray Reply::header(const QByteArray& name) const
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

bool Reply::hasHeader(const QByteArray& name) const
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

RawClient::RawClient(quint16 port, bool tls, const QHostAddress& from)
{
    if (tls) {
        auto* socket = new QSslSocket;
        mSocket.reset(socket);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        if (!from.isNull())
            socket->bind(from, 0);
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        socket->waitForEncrypted(5000);
    } else {
        mSocket = std::make_unique<QTcpSocket>();
        if (!from.isNull())
            mSocket->bind(from, 0);
        mSocket->connectToHost(QHostAddress::LocalHost, port);
        mSocket->waitForConnected(5000);
    }
}

RawClient::~RawClient() = default;

bool RawClient::connected() const
{
    return mSocket->state() == QAbstractSocket::ConnectedState;
}

void RawClient::send(const QByteArray& bytes)
{
    mSocket->write(bytes);
    mSocket->flush();
    mSocket->waitForBytesWritten(2000);
}

bool RawClient::p_fill(qint64 deadline)
{
    if (mSocket->bytesAvailable() == 0) {
        const qint64 left = deadline - QDeadlineTimer::current().deadline();
        if (left <= 0)
            return false;
        mSocket->waitForReadyRead(int(left));
        if (mSocket->bytesAvailable() == 0)
            return false;
    }
    mBuffer += mSocket->readAll();
    return true;
}

std::optional<Reply> RawClient::read(bool forHead, int timeoutMs)
{
    const qint64 deadline = QDeadlineTimer::current().deadline() + timeoutMs;
    qsizetype end = -1;
    while ((end = mBuffer.indexOf("\r\n\r\n")) < 0) {
        if (!p_fill(deadline))
            return std::nullopt;
    }
    Reply reply;
    reply.head = mBuffer.left(end + 4);
    reply.status = reply.head.mid(9, 3).toInt();
    qint64 length = 0;
    const bool noBody = forHead || (reply.status >= 100 && reply.status < 200) || reply.status == 204
        || reply.status == 304;
    if (!noBody)
        length = reply.header("Content-Length").toLongLong();
    while (mBuffer.size() < end + 4 + length) {
        if (!p_fill(deadline))
            return std::nullopt;
    }
    reply.body = mBuffer.mid(end + 4, length);
    reply.raw = mBuffer.left(end + 4 + length);
    mBuffer.remove(0, end + 4 + length);
    return reply;
}

std::optional<Reply> RawClient::exchange(const QByteArray& request, bool forHead)
{
    send(request);
    return read(forHead);
}

std::optional<QByteArray> RawClient::readToClose(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        mBuffer += mSocket->readAll();
        if (mSocket->state() == QAbstractSocket::UnconnectedState)
            return std::exchange(mBuffer, {});
        if (!mSocket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            mBuffer += mSocket->readAll();
            if (mSocket->state() == QAbstractSocket::UnconnectedState
                || mSocket->error() == QAbstractSocket::RemoteHostClosedError)
                return std::exchange(mBuffer, {});
        }
    }
    return std::nullopt;
}

QByteArray errorPageText(const QByteArray& statusLine, const QByteArray& sentence)
{
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />\n"
           "<title>" + statusLine + "</title>\n<style type=\"text/css\">\n<!--\n"
           "body,td,th {\n\tfont-family: Arial, Helvetica, sans-serif;\n\tfont-size: medium;\n}\n"
           "a:link {\n\tcolor: #0000FF;\n\ttext-decoration: none;\n}\n"
           "a:visited {\n\ttext-decoration: none;\n\tcolor: #990000;\n}\n"
           "a:hover {\n\ttext-decoration: underline;\n\tcolor: #009966;\n}\n"
           "a:active {\n\ttext-decoration: none;\n\tcolor: #FF0000;\n}\n"
           "-->\n</style></head>\n\n<body>\n<h1>" + statusLine + "</h1>\n<p>" + sentence + "</p>\n<hr />\n"
           "<p><em>Powered By Quillserve/1.0 (Mac OS X)</em><br /></p>\n</body>\n</html>";
}

QByteArray errorResponseBytes(const QByteArray& statusLine, const QByteArray& sentence,
                              const QByteArray& connection, const QByteArray& allow)
{
    const QByteArray page = errorPageText(statusLine, sentence);
    return statusLine + "\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nExpires: Tue, 20 Feb 2001 15:59:59 GMT\r\n" + (allow.isEmpty() ? QByteArray() : "Allow: " + allow + "\r\n")
        + "Connection: " + connection
        + "\r\nAccept-Ranges: bytes\r\nServer: Quillserve/1.0 (Mac OS X)\r\n"
          "Content-Type: text/html\r\n\r\n"
        + page;
}

QByteArray get(const QByteArray& path, const QByteArray& extraHeaders)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}
