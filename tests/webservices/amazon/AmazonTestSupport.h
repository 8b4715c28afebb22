#pragma once
// What the product-advertising tests share: the recorded-shape answers in
// data/, documents from inline XML, the published signing example, and the
// stand-in service's own check of a request, made as the service makes it
// (Host header, byte order, HMAC-SHA256 under the test's secret) without
// the client's code.

#include "webservices/WebServiceTestSupport.h"
#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/amazon/ZNTAWSQueryResults.h"
#include "webservices/amazon/ZNTAWSSession.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <algorithm>
#include <optional>

// The published signing example.
inline constexpr const char* kExampleSecret = "1234567890";
inline constexpr const char* kExampleAccessKeyId = "AKIAIOSFODNN7EXAMPLE";
inline constexpr const char* kExampleTag = "mytag-20";

inline ZNTMetadataLib::XmlNodeRef documentOf(const QByteArray& xml)
{
    static QList<ZNTMetadataLib::XmlNodeRef> kept; // items keep elements of their answer
    QString message;
    const ZNTMetadataLib::XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(xml, nullptr, &message);
    EXPECT_TRUE(document) << message.toStdString();
    kept.append(document);
    return document;
}

// The first "Item" of an answer (or a bare "<Item>...</Item>") as a record.
inline ZNTAWSLib::ZNTAWSItemRef itemOf(const QByteArray& xml)
{
    const auto root = documentOf(xml)->documentElement();
    if (root && root->name() == QLatin1String("Item"))
        return std::make_shared<ZNTAWSLib::ZNTAWSItem>(root);
    const ZNTAWSLib::ZNTAWSQueryResults page(documentOf(xml), {});
    const auto items = page.items();
    return items.isEmpty() ? nullptr : std::dynamic_pointer_cast<ZNTAWSLib::ZNTAWSItem>(items.first());
}

inline ZNTAWSLib::ZNTAWSQueryResultsRef pageOf(const QByteArray& xml, const std::shared_ptr<ZNTAWSLib::ZNTAWSSession>& session = {})
{
    return std::make_shared<ZNTAWSLib::ZNTAWSQueryResults>(documentOf(xml), session);
}

// A session of the published example on host (the template as settings give it).
inline std::shared_ptr<ZNTAWSLib::ZNTAWSSession> exampleSession(const QString& host = QStringLiteral("webservices.amazon.^0"))
{
    auto session = std::make_shared<ZNTAWSLib::ZNTAWSSession>(QString::fromLatin1(kExampleSecret),
                                                              QString::fromLatin1(kExampleAccessKeyId), host);
    session->setAssociatedTag(QString::fromLatin1(kExampleTag));
    session->setMarketLocale(QStringLiteral("com"));
    return session;
}

// Pairs as "name=value|name=value".
inline QString pairsText(const QList<Pair>& pairs)
{
    QStringList out;
    for (const Pair& pair : pairs)
        out.append(pair.left.toString() + QLatin1Char('=') + pair.right.toString());
    return out.join(QLatin1Char('|'));
}

// The query of a request URL or target: what follows "?".
inline QByteArray queryOf(const QByteArray& urlOrTarget)
{
    const qsizetype at = urlOrTarget.indexOf('?');
    return at < 0 ? QByteArray() : urlOrTarget.mid(at + 1);
}

// The parameter names of a query, in order.
inline QStringList namesOf(const QByteArray& urlOrTarget)
{
    QStringList names;
    for (const QByteArray& entry : queryOf(urlOrTarget).split('&'))
        names.append(QString::fromUtf8(entry.left(entry.indexOf('='))));
    return names;
}

// Every value of name in the query, decoded, in order.
inline QStringList valuesOf(const QByteArray& urlOrTarget, const QString& name)
{
    QStringList values;
    for (const QByteArray& entry : queryOf(urlOrTarget).split('&')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals >= 0 && QString::fromUtf8(entry.left(equals)) == name)
            values.append(QUrl::fromPercentEncoding(entry.mid(equals + 1)));
    }
    return values;
}

// The one value of name; "<absent>" or "<repeated>" otherwise.
inline QString valueOf(const QByteArray& urlOrTarget, const QString& name)
{
    const QStringList values = valuesOf(urlOrTarget, name);
    if (values.isEmpty())
        return QStringLiteral("<absent>");
    return values.size() == 1 ? values.first() : QStringLiteral("<repeated>");
}

// What the service would find wrong with a request target that reached
// host signed under secret; none for a sound one. It checks the path, that
// "Signature" is the last parameter, that the rest stands in byte order,
// and the signature of "GET", the host, the path and the rest.
inline std::optional<QString> signatureFault(const QByteArray& target, const QByteArray& host, const QByteArray& secret)
{
    if (!target.startsWith("/onca/xml?"))
        return QStringLiteral("path");
    QByteArray query = queryOf(target);
    const qsizetype at = query.lastIndexOf("&Signature=");
    if (at < 0)
        return QStringLiteral("no Signature");
    const QByteArray signature = query.mid(at + int(qstrlen("&Signature=")));
    if (signature.contains('&'))
        return QStringLiteral("Signature not last");
    query.truncate(at);
    const QList<QByteArray> entries = query.split('&');
    if (!std::is_sorted(entries.begin(), entries.end()))
        return QStringLiteral("parameters out of byte order");
    const QByteArray toSign = "GET\n" + host + "\n/onca/xml\n" + query;
    const QByteArray expected =
        QUrl::toPercentEncoding(QString::fromLatin1(QMessageAuthenticationCode::hash(toSign, secret, QCryptographicHash::Sha256).toBase64()));
    if (signature != expected)
        return QStringLiteral("signature");
    return std::nullopt;
}
