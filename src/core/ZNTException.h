#pragma once
// ZNTException: raised only where a failure cannot be reported through an
// object's status code. Carries the status code, a message, the class name of
// the object that raised it (empty when none) and the call stack at creation.

#include <QString>
#include <QStringList>
#include <exception>

namespace ZNTCoreLib {

class ZNTObject;

class ZNTException : public std::exception {
public:
    ZNTException(qint64 code, const QString& message, const ZNTObject* sender = nullptr);

    qint64 errorNumber() const { return mErrorNumber; }
    QString message() const { return mMessage; }
    QString senderName() const { return mSenderName; }
    QStringList stack() const { return mStack; }     // innermost frame first
    const char* what() const noexcept override { return mWhat.constData(); }

protected:
    QString mSenderName;

private:
    qint64 mErrorNumber;
    QString mMessage;
    QStringList mStack;
    QByteArray mWhat;
};

} // namespace ZNTCoreLib
