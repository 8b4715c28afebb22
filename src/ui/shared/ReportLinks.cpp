/*
 * Turns the address of a clicked report link into one ReportLinkAction without carrying it out.
 * For a file address the caller first gets fileFacts, which reads the disk, and hands the result
 * to route, which decides from those facts. Addresses are tried as local files, then as external
 * links, then as internal record schemes; what matches none keeps the default action, Nothing.
 */
#include "ui/shared/ReportLinks.h"

#include "model/book/AppBookKinds.h"
#include "model/book/AppBook.h"
#include "ui/shared/UrlOpener.h"

#include <QDir>

namespace {

bool isReportLinkScheme(const QString& scheme, const char* wanted)
{
    return scheme.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

// The number at the start of text ("12/" gives 12, "12.9" 12); 0 when it
// starts with none.
qint64 reportLinkNumber(const QString& text)
{
    // An optional sign, then ASCII digits: isDigit alone would also accept the digits of other
    // scripts.
    qsizetype end = 0;
    if (end < text.size() && (text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')))
        ++end;
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
        ++end;
    bool ok = false;
    // The conversion fails on an empty text, a lone sign or a number too large for 64 bits, and
    // each of these gives 0.
    const qint64 number = text.left(end).toLongLong(&ok);
    return ok ? number : 0;
}

ReportLinkAction reportLinkRecordAction(ReportLinkAction::Record record, qint64 id, bool filter)
{
    ReportLinkAction action;
    if (id <= 0)
        return action;                               // names no record
    action.kind = filter ? ReportLinkAction::Kind::Filter : ReportLinkAction::Kind::Summary;
    action.record = record;
    action.id = id;
    return action;
}

} // namespace

namespace ReportLinks {

bool namesFile(const QString& address)
{
    return QUrl(address).isLocalFile();
}

ReportLinkFile fileFacts(const QString& address)
{
    if (!namesFile(address))
        return {};
    const QString path = QUrl(address).toLocalFile();
    if (!QDir::isAbsolutePath(path))
        return {};                                   // never resolved against the working folder
    const FolderItem item(path);
    ReportLinkFile facts;
    facts.exists = item.exists();
    if (!facts.exists)
        return facts;
    facts.isFolder = item.isFolder();
    const QString dotted = QLatin1Char('.') + item.extension();
    // Only the name is examined, in lower case, so ".PDF" and ".pdf" count alike. The first test
    // keeps a name without an extension from being looked up as a bare ".".
    facts.isBook = !item.extension().isEmpty()
                   && (AppBookKinds::isEBookExtension(dotted.toLower()) || AppBookKinds::isComicBookExtension(dotted.toLower()));
    return facts;
}

ReportLinkAction route(const QString& address, bool optionDown, const ReportLinkFile& file)
{
    ReportLinkAction action;
    const QUrl url(address);
    if (!url.isValid())
        return action;
    const QString scheme = url.scheme();
    if (url.isLocalFile()) {
        const FolderItem item(url.toLocalFile());
        if (!file.exists)
            return action;
        // The book test comes first because both facts can be true: isBook rests on the extension
        // alone, so a folder with a book's extension is treated as a book.
        if (file.isBook) {
            action.kind = optionDown ? ReportLinkAction::Kind::RevealFolder : ReportLinkAction::Kind::ReadBook;
            action.file = optionDown ? item.parent() : item;
        } else if (file.isFolder) {
            action.kind = ReportLinkAction::Kind::RevealFolder;
            action.file = item;
        }
        return action;
    }
    if (UrlOpener::isExternal(url)) {
        action.kind = ReportLinkAction::Kind::ShowURL;
        action.url = address;
        action.optionDown = optionDown;
        return action;
    }
    // The internal addresses: the rest is the text between the first "://"
    // and a second one.
    const QStringList pieces = address.split(QStringLiteral("://"));
    // An address such as "javascript:x" has no "://", stays in one piece and ends as Nothing.
    if (pieces.size() < 2)
        return action;
    const QString& rest = pieces.at(1);
    if (isReportLinkScheme(scheme, "book"))
        return reportLinkRecordAction(ReportLinkAction::Record::Book, reportLinkNumber(rest), false);
    if (isReportLinkScheme(scheme, "collection"))
        return reportLinkRecordAction(ReportLinkAction::Record::Collection, reportLinkNumber(rest), optionDown);
    if (isReportLinkScheme(scheme, "contributor")) {
        const QStringList parts = rest.split(QLatin1Char('_'));
        if (parts.size() < 2)
            return action;
        action = reportLinkRecordAction(ReportLinkAction::Record::Contributor, reportLinkNumber(parts.at(0)), optionDown);
        QString role = parts.at(1);
        if (role.endsWith(QLatin1Char('/')))
            role.chop(1);
        // With a refused id the action is Nothing, and the role stays empty to match.
        action.role = action.id > 0 ? role : QString();
        return action;
    }
    return action;
}

} // namespace ReportLinks
