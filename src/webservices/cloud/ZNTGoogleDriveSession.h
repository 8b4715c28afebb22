#pragma once
// ZNTGoogleDriveSession: the client of the Google Drive API (version 2).
// The user signs in in the web browser; the session then lists, searches
// and looks up the drive's files, downloads and uploads them, creates
// folders and deletes items.
//
// Settings ("googledrive" in webservices.plist, the user's file overriding
// it entry by entry): authBase (the sign-in page), apiBase (the token
// exchange, the about resource, the files and the uploads), scope (the
// access asked for: an identifier of the provider's, never built from a
// host), clientID, clientSecret and loopbackPort (see ZNTWSCloudSession).
//
// Sign-in (code flow with PKCE over the loopback, ZNTWSCloudSession):
//   createAuthenticationURL(session, signIn) gives "<authBase>/o/oauth2/auth"
//   with client_id, response_type=code, scope, redirect_uri,
//   code_challenge, code_challenge_method=S256, state, and login_hint when
//   the record has a user name, in this order, each value percent-encoded;
//   acquireToken() posts code, grant_type, client_id, client_secret,
//   redirect_uri and code_verifier to "<apiBase>/oauth2/v3/token". A code
//   that no sign-in of this session asked for is not sent (-50).
//
// Requests: the token goes only in "Authorization: Bearer"; time-outs 60 s
// for each command, and a transfer has only a limit of silence,
// kTransferIdleLimitMs. Requests and what they give (status: error()):
//   about      GET  /drive/v2/about                      the account (valid: a root folder id)
//   one page   GET  /drive/v2/files?[q=Q&]maxResults=500&corpus=DEFAULT&pageToken=T
//   look-up    GET  /drive/v2/files/ID                   the record
//   content    GET  /drive/v2/files/ID?alt=media         streamed into a file, resumed after a cut
//   new item   POST /drive/v2/files  {"title","mimeType"?,"parents"?:[{"id":P}]}
//   upload     PUT  /upload/drive/v2/files/ID?uploadType=media  the file streamed, its Content-Length
//   delete     DELETE /drive/v2/files/ID                 true only for 2xx that is empty or {}
// Queries are written ready for the address by the caller (a blank as "+",
// literals in "'"); the address's last guard encodes what a value must not
// carry raw. Page tokens are percent-encoded. An ID reaches a path only
// when it matches [A-Za-z0-9_-]+ ("root" included): any other sends
// nothing and sets -50.
//
// Statuses: each request starts at 0; a failure leaves the HTTP status,
// the fetcher's code (-6 cancelled), 406 for a 2xx answer that is not what
// was asked (no JSON, not a file resource), -50 for an argument refused,
// or 401 when the token could not be renewed. A search failing on a later
// page returns the earlier pages' records with the status of the page
// that failed.
//
// Upload: with overwrite, a file of the same title in the same parent
// (the drive's root without a Drive folder), not in the trash, gets its
// content replaced (the newest when several match; one search); otherwise
// a new item is made and its content sent, a 0-byte file sending the
// metadata request alone. A content upload that fails, is cancelled or is
// refused leaves no new item behind: the item the metadata request made
// is deleted, and upload() gives none with the status.
//
// Threads: as ZNTWSCloudSession: every operation blocks its worker, one
// operation at a time, cancel() from any thread.

#include "webservices/cloud/ZNTGoogleAccount.h"
#include "webservices/cloud/ZNTGoogleFolderitem.h"
#include "webservices/core/ZNTWSCloudSession.h"

#include <functional>

namespace ZNTApplicationLib {
class ServiceSettings;
}

namespace ZNTGoogleServicesLib {

class ZNTGoogleDriveSession : public ZNTWebServicesCoreLib::ZNTWSCloudSession {
public:
    static constexpr QLatin1String kServiceName{"googledrive"};  // its entry in the service settings
    static constexpr int kTransferIdleLimitMs = 120'000;
    static constexpr qint64 kPageSize = 500;
    static constexpr qint64 kCommandTimeout = 60;      // seconds
    static constexpr qint64 kCleanUpTimeout = 30;      // seconds, for the item an upload leaves
    // The query terms the session adds, as they go on the wire.
    static constexpr QLatin1String kNotTrashed{"trashed%3Dfalse"};
    static constexpr QLatin1String kNoFolders{"mimeType!%3D'application%2Fvnd.google-apps.folder'"};

    struct Settings : ClientSettings {
        QString scope;

        static Settings fromServiceSettings(const ZNTApplicationLib::ServiceSettings& settings);
        static Settings fromServiceSettings();        // the program's webservices.plist
    };

    // One page of a listing or a search, as it arrives; false stops.
    using PageHandler = std::function<bool(const QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef>& page)>;

    // The hosts from the service settings.
    ZNTGoogleDriveSession(const QString& clientID, const QString& clientSecret);
    explicit ZNTGoogleDriveSession(const std::shared_ptr<const ZNTWebServicesCoreLib::ZNTOAuth2>& record);
    // The hosts given (the record's client is used, not the settings').
    ZNTGoogleDriveSession(const std::shared_ptr<const ZNTWebServicesCoreLib::ZNTOAuth2>& record, const Settings& settings);

    // --- Sign-in -----------------------------------------------------------
    // The sign-in page; empty for no session, an invalid or authenticated
    // one, or a sign-in that does not listen.
    static QString createAuthenticationURL(ZNTGoogleDriveSession* session,
                                           const ZNTWebServicesCoreLib::ZNTOAuth2LoopbackSignIn& signIn);
    // acquireToken (ZNTWSCloudSession) sends nothing for a code that no
    // sign-in of this session asked for (-50).

    // --- Reading -------------------------------------------------------------
    // Every page of query (without the trash unless includeDeleted), in
    // the service's order; empty without a token. The pages are followed
    // within WSPagedListing's bounds: a listing ended early keeps what it
    // gathered, leaves 406 and says why in errorText().
    QList<ZNTGoogleFolderitemRef> search(const QString& query, bool includeDeleted);
    QList<ZNTGoogleFolderitemRef> search(const QString& query, bool includeDeleted, const PageHandler& eachPage);
    // recursive: every file of the drive, flat, no folders. Otherwise every
    // folder (in the reverse of the listing's order), then every file,
    // each file also a child of each listed folder that holds it.
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> allFiles(bool recursive, bool includeDeleted) override;
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> allFiles(bool recursive, bool includeDeleted,
                                                              const PageHandler& eachPage);
    // The item of a file id ("" the root); a folder asked recursively
    // comes with its children (one level, not in the trash).
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef getFolderitem(const QString& fileID, bool recursive) override;
    // A Drive record by its id; another service's record, or none: the root.
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef getFolderitem(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item,
                                                            bool recursive) override;

    // --- Writing -------------------------------------------------------------
    // Into folder (a Drive record; otherwise the root); see above. The
    // record the service stores, or none.
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef upload(const FolderItem& file, bool overwrite,
                                                     const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& folder) override;
    // A file record's content into a folder (under the record's name) or
    // to a file; without overwrite a taken name becomes the first free one
    // beside it (book_1.epub). The file written, or none (an empty content
    // too); a failure, a cancel or a kill leaves neither it nor a
    // temporary file.
    FolderItem download(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item, const FolderItem& destination,
                        bool overwrite) override;
    // A folder named name in parent (a Drive record; otherwise the root).
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef createFolder(const QString& name,
                                                           const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& parent);
    // A Drive record that exists and is not in the trash; see above.
    bool deleteFolderItem(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item) override;

    const Settings& settings() const { return mSettings; }

    // --- The listing's pieces (the session's own; public for the bench) -----
    // A page's file resources appended to into, in order; the next page's
    // token, empty at the end and for a page without "items".
    static QString recordsOfPage(const JsonItem& page, QList<ZNTGoogleFolderitemRef>& into);
    // Takes the folders out of items (which keeps its files, in order) and
    // gives the folders, last listed first, then the files; each file is
    // appended to the children of the first listed folder of each of its
    // parent ids (files taken last to first).
    static QList<ZNTGoogleFolderitemRef> p_mergeFilesAndFolders(QList<ZNTGoogleFolderitemRef>& items);
    // Whether id may stand in a path: [A-Za-z0-9_-]+.
    static bool isFileID(const QString& id);

protected:
    void p_loadAccount() override;
    QString p_tokenAddress() const override;
    QList<Pair> p_codeExchange(const QString& code, const PendingSignIn& pending) const override;
    const QLoggingCategory& p_log() const override;

    // One page of query (final: with its trash term) into into; the next
    // page's token, empty at the end or when the page failed.
    QString p_searchItems(const QString& query, QList<ZNTGoogleFolderitemRef>& into, const QString& pageToken);
    // The new item's record, or none.
    ZNTGoogleFolderitemRef p_createFolderitem(const QString& name, bool folder,
                                              const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& parent);

private:
    HTTP::FetchRequest pp_request(HTTP::FetchMethod method, const QString& path, const QList<Pair>& pairs = {}) const;
    // The file titled title in parentID's folder that overwrite replaces;
    // none when there is none, and then failed tells a search that failed.
    ZNTGoogleFolderitemRef pp_fileToReplace(const QString& title, const QString& parentID, bool& failed);
    // Deletes what an upload made, even after a cancel; the status stays.
    void pp_discard(const QString& fileID);

    Settings mSettings;
};

using ZNTGoogleDriveSessionRef = std::shared_ptr<ZNTGoogleDriveSession>;

} // namespace ZNTGoogleServicesLib
