#pragma once
// ZNTWSSessionCore: the base of the cloud-storage sessions. It holds the
// session's own OAuth2 record (a copy, never the caller's), the cached
// account record, and sends synchronous commands through the program's
// fetcher, each answer read as a JSON item. The storage operations
// (download, upload, look-up, listing, deletion) answer neutrally here;
// each cloud session replaces them.
//
// Commands. A URL without a scheme is an https address ("host/path").
// Every command is a new request, so nothing of an earlier one (a body
// with a code or a client secret) is ever sent again.
//   operation                method    sent to                body
//   p_sendCommand            GET       query of the pairs     none
//   p_sendCommand            POST      the URL                form of the pairs
//   p_sendAuthorizedCommand  GET       query of the pairs     none
//   p_sendAuthorizedCommand  POST      the URL                form of the pairs
//   p_sendAuthorizedCommand  PUT, DELETE  query of the pairs  none
//   p_sendAuthorizedRequest  GET, POST, PUT, DELETE by name: query of the pairs, no body
// "Query" is prepareGetCommand's; "form" is application/x-www-form-urlencoded,
// a repeated name sent once with its last value. Any other method sends
// nothing and gives an empty object. The authorised commands send the
// access token in "Authorization: Bearer <token>" and nowhere else (never
// in a query or a form, never logged); without a token they send nothing
// and give none, status unchanged. A server's demand for authentication is
// never answered: its 401 reaches the caller.
//
// What a command gives (status: error()):
//   start of every command sent         status 0
//   answer 200                          its JSON, status 0
//   any other answer                    its JSON, status = the HTTP status
//   empty or blank body                 an empty object
//   body that is no JSON object/array   none, one debug line "<operation> raised
//                                       a JSON Exception <number>\n<message>"
//                                       (category folvane.webservices.session)
//   no answer (refused, time-out...)    none, status = the fetcher's code
//   time-out 0 or below                 none, -50, nothing sent
//
// Account: account() loads once (p_loadAccount, a cloud session's) and
// keeps the record; a failed load keeps none, so the next call loads
// again; refreshAccount() always loads anew.
//
// Threads: the commands block the calling thread: workers only (asserted
// in debug builds). Several threads may share a session (the export thread
// and the browser's workers share the factory's): a cloud session holds
// p_operation() for the whole of each operation, so one runs at a time and
// the others wait for it. cancel(), from any thread, ends the operation
// under way: its request ends as cancelled (HTTP::Fetcher::kStatusCancelled)
// and it sends nothing more. The record and the account are the session's.

#include "core/FileSaver.h"
#include "core/FolderItem.h"
#include "core/JsonItem.h"
#include "core/Pair.h"
#include "core/ZNTObject.h"
#include "http/Fetcher.h"
#include "webservices/core/WSRequestSlot.h"
#include "webservices/core/ZNTOAuth2.h"
#include "webservices/core/ZNTWSAccount.h"
#include "webservices/core/ZNTWSFolderitem.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QFileDevice;

namespace ZNTWebServicesCoreLib {

class ZNTWSSessionCore : public ZNTCoreLib::ZNTObject {
public:
    using methodTypes = ZNTWebServiceUtilities::methodTypes;

    static constexpr qint64 kStatusBadArgument = -50;

    ZNTWSSessionCore(const QString& clientID, const QString& clientSecret);
    // A copy of record when it is valid; without one the session stays
    // unusable (not valid, not authenticated, authorised commands none).
    explicit ZNTWSSessionCore(const std::shared_ptr<const ZNTOAuth2>& record);
    ~ZNTWSSessionCore() override;

    bool isValid() const override;                    // the record is valid
    // A new copy of the record; without one an empty record, status NoSourceSettings.
    std::shared_ptr<ZNTOAuth2> authorizationSession() const;
    virtual bool isAuthenticated() const;             // the record holds a token
    ZNTWSAccountRef account();
    void refreshAccount();
    // Exchanges the user's authorisation code for a token; true when the
    // session holds one afterwards. The base answers false.
    virtual bool acquireToken(const QString& code);

    // The storage operations; the base answers none, false or empty.
    virtual FolderItem download(const ZNTWSFolderitemRef& item, const FolderItem& destination, bool overwrite);
    virtual ZNTWSFolderitemRef upload(const FolderItem& file, bool overwrite, const ZNTWSFolderitemRef& parent);
    virtual ZNTWSFolderitemRef getFolderitem(const ZNTWSFolderitemRef& item, bool contents);
    virtual ZNTWSFolderitemRef getFolderitem(const QString& location, bool contents);
    virtual QList<ZNTWSFolderitemRef> allFiles(bool first, bool second);
    virtual bool deleteFolderItem(const ZNTWSFolderitemRef& item);

    // Ends the operation under way as cancelled; any thread, never waits.
    // A cancel that finds no operation under way is forgotten.
    void cancel();

protected:
    // Held for the whole of an operation; operations nest. The outermost
    // one forgets a cancel that came while none was under way.
    class OperationScope {
    public:
        explicit OperationScope(ZNTWSSessionCore& session);
        ~OperationScope();
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        ZNTWSSessionCore& mSession;
        std::unique_lock<std::recursive_mutex> mLock;
    };
    OperationScope p_operation() { return OperationScope(*this); }
    bool p_cancelRequested() const { return mCancelRequested.load(); }
    // One request through the session's slot, ended by cancel(); a
    // request after a cancel is not sent (kStatusCancelled). Workers only.
    HTTP::FetchResult p_fetch(HTTP::FetchRequest request);
    WSRequestSlot& p_requestSlot() { return mSlot; }

    // Never answers a server's demand for credentials: false.
    virtual bool p_handleAuthenticationRequest(const QString& realm, const HTTP::RawHeaders& headers, QString& userName,
                                               QString& password);
    // Each sent command's answer, on the calling thread; nothing here.
    virtual void p_handleHeadersReceived(const HTTP::RawHeaders& headers, qint64 status);
    virtual void p_handlePageReceived(const QString& url, qint64 status, const HTTP::RawHeaders& headers,
                                      const QByteArray& content);

    virtual JsonItem p_sendCommand(const QString& url, methodTypes method, qint64 timeout, const QList<Pair>& pairs);
    virtual JsonItem p_sendAuthorizedCommand(const QString& url, methodTypes method, qint64 timeout,
                                             const QList<Pair>& pairs);
    virtual JsonItem p_sendAuthorizedRequest(const QString& url, const QString& method, qint64 timeout,
                                             const QList<Pair>& pairs);
    // The fetcher serves every session: there is no client to make.
    virtual void p_initSocket();
    // Stores the account in mAccount (none when it cannot be read). The
    // base does nothing.
    virtual void p_loadAccount();

    // What download() writes for a remote file named remoteName:
    //  - destination an existing folder: the name made one file name in it
    //    (ZNTWebServiceUtilities::localFileName: controls, format
    //    characters and backslashes "_", "", "." and ".." refused, cut to 255 bytes, its
    //    extension kept), the name the item shows (ZNTWSFolderitem::localName);
    //  - otherwise destination itself, a file in an existing folder.
    // Nothing is fetched or written when the target is a link, nor when
    // it exists and existing is Keep; with FreeName the first free name
    // beside it is taken (zntFileAutoRename: book_1.epub). writeContent
    // writes the content into the open file (the one writer's,
    // core/FileSaver.h: in place only once it is on the disk) and answers
    // whether it is whole: nothing shows under the final name until then,
    // and a failure, a full disk, a cancel or a kill of the run leaves
    // neither a part nor a temporary file, and an existing file whole. The file written,
    // or none (also when the name was taken meanwhile, but with Replace).
    // A download is staged (FileSaver::Durability): no sync of its own,
    // since it can be fetched again, and whoever keeps it (the library
    // taking it in) syncs what it keeps; Synced for one that is kept as it
    // is written.
    enum class ExistingTarget { Keep, Replace, FreeName };
    static FolderItem p_downloadInto(const FolderItem& destination, const QString& remoteName, ExistingTarget existing,
                                     const std::function<bool(QFileDevice& file)>& writeContent,
                                     FileSaver::Durability durability = FileSaver::Durability::Staged);
    // The same with bytes in hand: fetchContent gives them (none: failed);
    // overwrite is Replace, else Keep.
    static FolderItem p_downloadInto(const FolderItem& destination, const QString& remoteName, bool overwrite,
                                     const std::function<std::optional<QByteArray>()>& fetchContent);

    std::shared_ptr<ZNTOAuth2> mOAuthSession;         // none when constructed without a valid record
    ZNTWSAccountRef mAccount;                         // none until loaded, and after a failed load

private:
    JsonItem pp_send(const char* operation, HTTP::FetchRequest request, qint64 timeout, bool authorised);
    static JsonItem pp_answerAsJson(const char* operation, const QByteArray& body);

    WSRequestSlot mSlot;
    std::recursive_mutex mOperationMutex;
    int mOperationDepth = 0;                          // guarded by mOperationMutex
    std::atomic<bool> mCancelRequested{false};
};

using ZNTWSSessionCoreRef = std::shared_ptr<ZNTWSSessionCore>;

} // namespace ZNTWebServicesCoreLib
