#pragma once
// The user's web browser in the cloud sign-in tests, played by UrlOpener's
// test opener: every address handed to it is kept. How it goes on:
//   Follows   fetches the address and follows the redirects (a provider's
//             stand-in sends it back to the loopback);
//   SignsIn   goes straight back to the address's redirect_uri with code
//             and the address's state, as a provider does once the user
//             allowed access;
//   Stays     goes nowhere (the user pastes what the page showed).
// Where it landed (the loopback's answer) is kept too.

#include "http/Fetcher.h"
#include "ui/shared/UrlOpener.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>

class CloudTestBrowser {
public:
    enum class Mode { Follows, SignsIn, Stays };

    explicit CloudTestBrowser(Mode mode = Mode::SignsIn, const QString& code = QStringLiteral("made-up-code"))
        : mMode(mode), mCode(code)
    {
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            opened.append(url);
            if (mMode == Mode::Stays)
                return true;
            QUrl target = url;
            if (mMode == Mode::SignsIn) {
                const QUrlQuery asked(url);
                target = QUrl(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
                QUrlQuery back;
                back.addQueryItem(QStringLiteral("code"), mCode);
                back.addQueryItem(QStringLiteral("state"), asked.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
                target.setQuery(back);
            }
            HTTP::Fetcher::shared().start(HTTP::FetchRequest::get(target), &mContext,
                                          [this](const HTTP::FetchResult& result) { landed.append(result); });
            return true;
        });
    }
    ~CloudTestBrowser() { UrlOpener::testOnlySetOpener(nullptr); }
    CloudTestBrowser(const CloudTestBrowser&) = delete;
    CloudTestBrowser& operator=(const CloudTestBrowser&) = delete;

    QList<QUrl> opened;
    QList<HTTP::FetchResult> landed;

private:
    Mode mMode;
    QString mCode;
    QObject mContext;
};
