#include "webservices/catalogue/CatalogueService.h"

#include "base/ServiceSettings.h"
#include "webservices/core/ZNTWSObject.h"

#include <QStringList>

namespace WebCatalogue {

namespace {

// The address split after the "?" that starts its query.
struct SplitAddress {
    QString head;   // up to and with the "?"; the whole address when it has no query
    QString query;  // after the "?"
    bool hasQuery = false;
};

SplitAddress splitAtQuery(const QString& address)
{
    const qsizetype mark = address.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return {address, QString(), false};
    return {address.left(mark + 1), address.mid(mark + 1), true};
}

// A query part's name: the text before its first "=", as written.
QStringView nameOf(const QString& part)
{
    const qsizetype equals = part.indexOf(QLatin1Char('='));
    return equals < 0 ? QStringView(part) : QStringView(part).left(equals);
}

} // namespace

QString serviceAddress(const QString& service, const QString& entry)
{
    QString address = ZNTApplicationLib::ServiceSettings::webServices().text(service, entry).trimmed();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    if (!address.isEmpty() && !address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("https://"));
    return address;
}

std::optional<QString> queryParameter(const QString& address, const QString& name)
{
    std::optional<QString> found;
    const SplitAddress split = splitAtQuery(address);
    if (!split.hasQuery)
        return found;
    const QStringList parts = split.query.split(QLatin1Char('&'));
    for (const QString& part : parts) {
        if (nameOf(part) == name)
            found = part.mid(name.size() + 1);
    }
    return found;
}

QString withQueryParameter(const QString& address, const QString& name, const QString& value)
{
    const SplitAddress split = splitAtQuery(address);
    QStringList parts = split.query.split(QLatin1Char('&'));
    bool found = false;
    for (QString& part : parts) {
        if (nameOf(part) == name) {
            part = name + QLatin1Char('=') + value;
            found = true;
        }
    }
    if (found)
        return split.head + parts.join(QLatin1Char('&'));
    QString out = address;
    if (!split.hasQuery)
        out += QLatin1Char('?');
    else if (!out.endsWith(QLatin1Char('?')) && !out.endsWith(QLatin1Char('&')))
        out += QLatin1Char('&');
    return out + name + QLatin1Char('=') + value;
}

qint64 pagesFor(qint64 count, qint64 perPage)
{
    if (count <= 0 || perPage < 1)
        return 0;
    return count / perPage + (count % perPage != 0 ? 1 : 0);
}

qint64 currentPageOf(const QString& address, const QString& name, PageParameter kind, qint64 perPage, qint64 count)
{
    if (const auto value = queryParameter(address, name)) {
        const qint64 number = ZNTWebServicesCoreLib::ZNTWSObject::integerOf(*value);
        const qint64 page = kind == PageParameter::startIndex && perPage > 0 ? number / perPage + 1 : number;
        if (page != 0)
            return page;
    }
    return count >= 1 ? 1 : 0;
}

} // namespace WebCatalogue
