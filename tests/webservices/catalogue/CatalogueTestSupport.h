#pragma once
// What the catalogue clients' tests share: a fresh home whose web-service
// settings point Google Books and OpenLibrary at a stand-in (made-up key,
// covers under "/covers"), answers in the services' shapes, and small
// pictures made at test time.

#include "base/AppBaseTestSupport.h"
#include "core/PictureService.h"
#include "support/StandInServer.h"
#include "webservices/core/SessionTestSupport.h"

#include <QImage>
#include <QLocale>

// The settings of the two catalogue services, in a fresh home, for server.
class CatalogueHome {
public:
    explicit CatalogueHome(const StandInServer& server, const QByteArray& googleKey = "K")
    {
        const QByteArray address = server.url(QString()).toUtf8();
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>googlebooks</key><dict><key>base</key><string>" + address
                        + "</string><key>key</key><string>" + QString::fromUtf8(googleKey).toHtmlEscaped().toUtf8()
                        + "</string></dict><key>openlibrary</key><dict><key>base</key><string>" + address
                        + "</string><key>covers</key><string>" + address + "/covers</string></dict></dict>"));
    }
    const FreshHome& home() const { return mHome; }

private:
    FreshHome mHome;
};

// Numbers written as in the C locale while it lives.
class CLocale {
public:
    CLocale() { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(mPrevious); }

private:
    QLocale mPrevious;
};

inline QByteArray jpegOf(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    return encodedPicture(picture, "JPEG");
}

inline StandInServer::Answer jsonAnswer(const QByteArray& body)
{
    return StandInServer::Answer::ok(body, "application/json");
}

inline StandInServer::Answer jpegAnswer(int width, int height)
{
    return StandInServer::Answer::ok(jpegOf(width, height), "image/jpeg");
}
