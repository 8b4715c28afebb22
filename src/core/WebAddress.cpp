/*
 * Cleans an address, reads its scheme from the cleaned text and passes on only addresses with a
 * listed scheme. The steps build on each other: addressScheme() expects text that
 * browserReadAddress() has already cleaned.
 */
#include "core/WebAddress.h"

QString browserReadAddress(const QString& address)
{
    QString read;
    read.reserve(address.size());
    for (const QChar c : address) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        read += c;
    }
    qsizetype begin = 0;
    qsizetype end = read.size();
    while (begin < end && read.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && read.at(end - 1).unicode() <= 0x20)
        --end;
    return read.mid(begin, end - begin);
}

QString addressScheme(const QString& readAddress)
{
    const qsizetype colon = readAddress.indexOf(u':');
    // Covers both no colon (-1) and a colon at the very start (0).
    if (colon <= 0)
        return QString();
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t c = readAddress.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        // A digit or sign may follow but not lead, and "/" ends the attempt: "a/b:c" has no
        // scheme.
        if (!letter && (i == 0 || !other))
            return QString();
    }
    return readAddress.left(colon).toLower();
}

QString linkableWebAddress(const QString& address)
{
    const QString read = browserReadAddress(address);
    const QString scheme = addressScheme(read);
    // Schemes are ASCII and addressScheme folded them: compared exactly.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return read;
    return QString();
}
