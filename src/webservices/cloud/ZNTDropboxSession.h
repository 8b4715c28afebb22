#pragma once
// ZNTDropboxSession: the client of the Dropbox API (version 2). The user
// signs in in the web browser; the session then lists, searches, looks up,
// downloads, uploads, creates, moves and deletes the user's files.
//
// Settings ("dropbox" in webservices.plist, the user's file overriding it
// entry by entry): authBase (the sign-in page), tokenBase (the token
// exchange), apiBase (the commands), contentBase (the transfers), clientID
// and clientSecret (the program's OAuth2 client), loopbackPort (where the
// browser comes back; 0 any free port). A base without a scheme is https.
//
// Sign-in (code flow with PKCE over the loopback):
//   1. a ZNTOAuth2LoopbackSignIn is started;
//   2. createAuthenticationURL(session, signIn) gives the page to open in
//      the browser: client_id, response_type=code, redirect_uri,
//      code_challenge, code_challenge_method=S256, state,
//      token_access_type=offline, in this order, each value
//      percent-encoded; the session keeps the verifier and the redirect;
//   3. the sign-in's code goes to acquireToken(), which posts code,
//      grant_type, client_id, code_verifier, redirect_uri and the client
//      secret when there is one, and keeps the access token, its type and
//      lifetime and the refresh token.
// Tokens live in the session's OAuth2 record, in memory only: nothing is
// ever written to disk and every run signs in anew. Within a run the
// access token is renewed with the refresh token when less than
// kRenewAheadSeconds of it are left, or once after a 401 (the command is
// then sent once more); a renewal refused empties the tokens, and the
// session is no longer authenticated. The destructor revokes the token,
// waiting kRevokeOnEndMs at most (disableToken() waits its 30 s).
//
// Commands are POSTs to apiBase with "Authorization: Bearer <token>" and
// their pairs as one JSON object (none: no body, no content type);
// transfers are POSTs to contentBase with the arguments in the header
// "Dropbox-API-Arg", written in ASCII (characters above 0x7E as \uXXXX,
// UTF-16 surrogate pairs beyond the BMP). Time-outs: token 60 s, commands
// 30 s (search and move 20 s, space usage 10 s); a transfer has no total,
// only a limit of silence (WSTransfer, 30 s), and resumes a download cut
// off (Range with If-Range, at most three times).
//
// Statuses (error()): every answer is judged. Each command starts at 0;
// a failure leaves the HTTP status, the fetcher's code (no answer, -6
// cancelled), 406 for a listing or search page that is not JSON, or -50
// for an argument refused (with errorText(): a file too large to upload
// says why). What fails gives none, false or the records gathered so far:
// a listing or search failing on a later page returns the earlier pages'
// records with the status of the page that failed.
//
// Debug lines (category folvane.webservices.dropbox): a reply that is not
// JSON is one entry of three lines, "A JSON Exception <number> has
// occurred!", the parser's message and the reply cut to 1 KiB; the token,
// the refresh token, the code, the verifier and the client secret are
// written "***" wherever they would stand.
//
// Threads: every operation blocks its caller: workers only. Several
// threads may share the session; one operation runs at a time (held for
// the whole of it), the others wait. cancel() from any thread ends the
// operation under way; isAuthenticated() may be asked from any thread.

#include "webservices/cloud/ZNTDropboxAccountV2.h"
#include "webservices/cloud/ZNTDropboxFolderitemV2.h"
#include "webservices/core/ZNTWSCloudSession.h"

#include <functional>

namespace ZNTApplicationLib {
class ServiceSettings;
}

namespace ZNTDropBoxLib {

class ZNTDropboxSession : public ZNTWebServicesCoreLib::ZNTWSCloudSession {
public:
    static constexpr QLatin1String kServiceName{"dropbox"};   // its entry in the service settings
    static constexpr int kRevokeOnEndMs = 3000;

    struct Settings : ClientSettings {
        QString tokenBase;
        QString contentBase;

        static Settings fromServiceSettings(const ZNTApplicationLib::ServiceSettings& settings);
        static Settings fromServiceSettings();        // the program's webservices.plist
    };

    // One page of a listing or a search, as it arrives; false stops.
    using PageHandler = std::function<bool(const QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef>& page)>;

    // The hosts from the service settings.
    ZNTDropboxSession(const QString& appKey, const QString& appSecret);
    explicit ZNTDropboxSession(const std::shared_ptr<const ZNTWebServicesCoreLib::ZNTOAuth2>& record);
    // The hosts given (the record's client is used, not the settings').
    ZNTDropboxSession(const std::shared_ptr<const ZNTWebServicesCoreLib::ZNTOAuth2>& record, const Settings& settings);
    ~ZNTDropboxSession() override;

    // --- Sign-in ---------------------------------------------------------
    // The sign-in page; empty for no session, an invalid one or one
    // already authenticated. With an empty redirect the code flow without
    // a redirect (client_id, response_type=code); with one the token flow
    // (client_id, response_type=token, redirect_uri). Values encoded.
    static QString createAuthenticationURL(ZNTDropboxSession* session, const QString& redirectURI);
    // The code flow back to a started loopback sign-in, with PKCE (see
    // above); empty as above, or when the sign-in does not listen.
    static QString createAuthenticationURL(ZNTDropboxSession* session,
                                           const ZNTWebServicesCoreLib::ZNTOAuth2LoopbackSignIn& signIn);
    // The token flow's page (redirect "localhost"), fetched with the
    // engine's redirects; its text, or empty. Nothing else uses it.
    QString authorize();
    // Revokes the token; true when the session holds none afterwards.
    bool disableToken();

    // --- Reading (the whole Dropbox is the empty path) -------------------
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> allFiles(bool recursive, bool includeDeleted) override;
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> allFiles(bool recursive, bool includeDeleted,
                                                              const PageHandler& eachPage);
    // "" and "/": the root record ("/" its id and paths) with the root's
    // entries as children; otherwise the item, a folder with its entries.
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef getFolderitem(const QString& path, bool recursive) override;
    // A Dropbox record (either version) by its path; none: the root;
    // another service's record: none, nothing sent.
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef getFolderitem(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item,
                                                            bool recursive) override;
    // File names matching query below path, "active" or "deleted" ones;
    // every page (200 a page). The listings and the search follow the
    // service's pages within WSPagedListing's bounds: a listing ended early
    // keeps what it gathered, leaves 406 and says why in errorText().
    QList<ZNTDropboxFolderitemV2Ref> search(const QString& query, const QString& path, bool deleted);
    QList<ZNTDropboxFolderitemV2Ref> search(const QString& query, const QString& path, bool deleted,
                                            const PageHandler& eachPage);

    // --- Writing -----------------------------------------------------------
    // Into folder (a valid folder record; otherwise the root), replacing a
    // file of the name (overwrite) or added under a free name. The record
    // the service stores, or none. A file of maxBlockBytesSize() or more
    // sends nothing: none, -50 and errorText().
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef upload(const FolderItem& file, bool overwrite,
                                                     const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& folder) override;
    static quint64 maxBlockBytesSize();               // 157,286,400 (150 MiB)
    // A file record's content into a folder (under the record's name) or
    // to a file; without overwrite a taken name becomes the first free one
    // beside it (book_1.epub). The file written, or none; a failure, a
    // cancel or a kill leaves neither it nor a temporary file.
    FolderItem download(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item, const FolderItem& destination,
                        bool overwrite) override;
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef createFolder(const QString& path);
    ZNTDropboxFolderitemV2Ref deleteFolderItem(const QString& path);
    // true only when the service answered 2xx with the deleted item's
    // record; a deleted record or another service's sends nothing.
    bool deleteFolderItem(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item) override;
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef move(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item,
                                                   const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& folder);

    const Settings& settings() const { return mSettings; }

    // A listing page's records ("entries"), in order; the session's own
    // reader, public for the bench.
    static QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> recordsOfPage(const JsonItem& page);

protected:
    void p_loadAccount() override;
    QString p_tokenAddress() const override;
    // code, grant_type, client_id, then code_verifier and redirect_uri of a
    // loopback sign-in, then client_secret when there is one.
    QList<Pair> p_codeExchange(const QString& code, const PendingSignIn& pending) const override;
    const QLoggingCategory& p_log() const override;
    // A command, by its path on the API host ("/2/files/list_folder"): its
    // reply as text (empty when none came).
    QString p_sendVersion2Command(const QString& path, qint64 timeout, const QList<Pair>& pairs);
    // The same read as JSON: an empty or blank reply an empty object; a
    // reply that is not JSON none, and its debug entry. (What is not an
    // object, "null" say, counts as no answer where a record is wanted.)
    JsonItem p_sendVersion2CommandAsJSON(const QString& path, qint64 timeout, const QList<Pair>& pairs);

private:
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> p_browseFolder(const QString& path, const QList<Pair>& extra,
                                                                    const PageHandler& eachPage);
    std::shared_ptr<ZNTDropboxFolderitemV2> p_browseRoot(bool recursive, bool includeDeleted);
    ZNTWebServicesCoreLib::ZNTWSFolderitemRef p_getFolderitemV2(const QString& path, const QList<Pair>& extra);

    // A command under the session's rules (p_call).
    Reply pp_command(const QString& path, qint64 timeout, const QList<Pair>& pairs);
    // The cursor of the page after page (listing or search): none when it
    // says there is no more.
    static QString pp_nextCursor(const JsonItem& page);
    HTTP::FetchRequest pp_commandRequest(const QString& url, const QList<Pair>& pairs) const;
    HTTP::FetchRequest pp_contentRequest(const QString& path, const QList<Pair>& arguments) const;
    static QString pp_destinationFolder(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& folder);

    Settings mSettings;
};

using ZNTDropboxSessionRef = std::shared_ptr<ZNTDropboxSession>;

// The JSON text of an object of pairs, ASCII only: every character above
// 0x7E written \uXXXX (a pair of them beyond the BMP), for a header.
QByteArray asciiJsonObject(const QList<Pair>& pairs);

} // namespace ZNTDropBoxLib
