// AppBookServices: sending by mail.
#include "services/AppBookServices.h"

#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "core/TextUtilities.h"
#include "core/WorkerCall.h"
#include "export/MetadataExporterLib.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppFileNames.h"
#include "services/MailMessage.h"
#include "services/MailTransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The metadata text of books, streamed by the comma-separated exporter.
std::function<bool(QIODevice&)> mailMetadataOf(const QList<AppBookRef>& books)
{
    // The list is captured by value, so the books stay alive until the message is written. A
    // format without an exporter answers false, which makes the write of the whole message fail.
    return [books](QIODevice& out) {
        const auto exporter = MetadataExporterLib::exporterForFormat(MetadataExporterLib::commaSeparated);
        return exporter && exporter->write(books, out);
    };
}

// The name a book's file travels under: the book's title made safe as a
// file name (the file's own name where the title gives none), with the
// file's extension.
QString mailAttachmentName(const QString& title, const FolderItem& file)
{
    const QString extension = ZNTCoreLib::fileExtension(file);
    // completeBaseName cuts only the last suffix: for "vol.1.epub" the fallback is "vol.1", and
    // the next line puts "epub" back once. The joined name is then made safe as a whole, since the
    // extension comes from the file.
    const QString base = AppFileNames::safeName(title, QFileInfo(file.path()).completeBaseName());
    return AppFileNames::safeFileName(extension.isEmpty() ? base : base + u'.' + extension);
}

// Writes message into a folder of its own and hands it to the transport
// (rules 8 and 9).
bool mailHandOver(const MailMessage& message, const AppBookServices::MailStop& stop)
{
    // Reports and answers false in one step, so that a failing exit below is a single return and
    // cannot report twice.
    const auto fail = [](const QString& explanation) {
        reportError(ErrorReport{0, ZNTApplicationLib::ZNTBundledApp::shared().localizedString(
                                       QStringLiteral("The mail could not be sent.")),
                                QStringLiteral("AppBookServices"), explanation, QString()});
        return false;
    };
    // Made with mode 0700; removed with everything in it when this returns.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/folvane-mail-XXXXXX"));
    if (!folder.isValid())
        return fail(QStringLiteral("No private folder could be made in %1: %2").arg(QDir::tempPath(), folder.errorString()));
    const QString path = folder.filePath(QStringLiteral("message.eml"));
    {
        QFile file(path);
        QString why;
        // The steps run in this order and stop at the first failure. why is filled by the message
        // at most, so an empty why means the file's own error is told. The enclosing block closes
        // the file before the transport reads it by its path.
        if (!file.open(QIODevice::WriteOnly) || !message.write(file, &why) || !file.flush())
            return fail(QStringLiteral("The message could not be written: %1").arg(why.isEmpty() ? file.errorString() : why));
    }
    // A stop asked for while the message was being written ends here, before a transport is
    // started; an empty stop means that the send cannot be stopped.
    if (stop && stop())
        return false;
    // Blocks until the transport ends. folder must live on past this call, because the transport
    // is given only the path of the message in it.
    const MailDelivery delivery = MailTransport::deliver(path, stop);
    switch (delivery.outcome) {
    case MailDelivery::Outcome::Sent:
        return true;
    case MailDelivery::Outcome::Stopped:
        return false;
    case MailDelivery::Outcome::NoTransport:
        // Here the transport's output is the report's main text and not its explanation, so this
        // case does not go through fail.
        reportError(ErrorReport{0, delivery.output, QStringLiteral("AppBookServices"), QString(), QString()});
        return false;
    case MailDelivery::Outcome::Failed:
        break;
    }
    return fail(delivery.output);
}

} // namespace

QList<AppBookRef> AppBookServices::pp_booksOnThisThread(const QList<AppBookRef>& books)
{
    // The first book decides for the whole list: the ids of all books are looked up in its
    // library, so the books must come from one library.
    const AppDatabaseRef owner = books.isEmpty() ? nullptr : ownerLibrary(books.first());
    if (!owner)
        return books;
    const std::shared_ptr<AppDatabase> reader = AppLibraryReaders::openReader(owner->rootFolder());
    // An empty list makes both senders end with false before a mail is built.
    if (!reader)
        return {};
    QList<qint64> ids;
    for (const AppBookRef& book : books)
        if (book && book->existsInDB())
            ids.append(book->resource()->id());
    QList<AppBookRef> out;
    for (const AppBookRef& book : reader->fullBooksByIDs(ids))
        if (book)
            out.append(book);
    return out;
}

bool AppBookServices::bookSendWithMail(const AppBookRef& book, const QString& address, const QString& message,
                                       bool withMetadata, const MailStop& stop) const
{
    // The address is checked before the library is opened or a file is looked for, so a refused
    // one costs no work.
    if (!book || !ZNTCoreLib::zntMailAddressCheck(address))
        return false;
    const QList<AppBookRef> read = pp_booksOnThisThread({book});
    // value(0) gives a null reference for an empty list, which is the case when the book is no
    // longer stored or its library did not open.
    const AppBookRef mine = read.value(0);
    if (!mine)
        return false;
    const FolderItem file = mine->firstAvailableFile();
    if (file.isNull())
        return false;
    MailMessage mail;
    mail.to = address;
    // Without a book record the subject is empty, and the attachment's name then falls back to the
    // file's own name.
    mail.subject = mine->book() ? mine->book()->title() : QString();
    mail.text = message;
    // The metadata is streamed later, inside mailHandOver but still on this thread, so it must
    // come from read and not from the caller's book, which may belong to another thread's
    // connection.
    if (withMetadata)
        mail.moreText = mailMetadataOf(read);
    mail.attachment = file;
    mail.attachmentName = mailAttachmentName(mail.subject, file);
    return mailHandOver(mail, stop);
}

bool AppBookServices::bookListSendWithMail(const QList<AppBookRef>& books, const QString& address,
                                           const QString& message, const MailStop& stop) const
{
    if (books.isEmpty() || !ZNTCoreLib::zntMailAddressCheck(address))
        return false;
    const QList<AppBookRef> read = pp_booksOnThisThread(books);
    // When none of the books is stored any more, no mail goes out, instead of one with an empty
    // list.
    if (read.isEmpty())
        return false;
    MailMessage mail;
    mail.to = address;
    mail.subject = ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QStringLiteral("Books"));
    mail.text = message;
    mail.moreText = mailMetadataOf(read);
    return mailHandOver(mail, stop);
}

QStringList AppBookServices::mailAddresses() const
{
    return mPreferences ? mPreferences->recentEmailAddresses() : QStringList();
}

std::shared_ptr<MailSending> AppBookServices::sendOnWorker(MailRequest request,
                                                           std::shared_ptr<AppPreference> addresses,
                                                           QObject* context, std::function<void(bool)> done) const
{
    auto sending = std::make_shared<MailSending>();
    // The worker uses a copy, which shares the preferences and lists, so this object may be gone
    // before the send ends.
    const AppBookServices services = *this;
    const MailStop stop = [sending] { return sending->isStopped(); };
    // Copied before the request is moved into the job, because the completion needs the address as
    // well.
    const QString address = request.address;
    // The application object is the receiver here, not context: the completion has to run even
    // when context has gone, to record the address.
    runOnWorker(
        QCoreApplication::instance(),
        [services, request = std::move(request), stop] {
            return request.metadataOfBooks
                       ? services.bookListSendWithMail(request.books, request.address, request.message, stop)
                       : services.bookSendWithMail(request.books.value(0), request.address, request.message,
                                                   request.withMetadata, stop);
        },
        [addresses, address, sending, receiver = QPointer<QObject>(context), guarded = context != nullptr,
         done = std::move(done)](bool sent) {
            // Recorded even when the sheet has gone: the mail went.
            if (sent && addresses)
                addresses->recentEmailAddressesAdd(address);
            // Without a context done is called in any case; with one, only while it still exists.
            // A stop that came after the transport took the mail gives done false, though the
            // address has been recorded.
            if (done && (!guarded || receiver))
                done(sent && !sending->isStopped());
        });
    return sending;
}
