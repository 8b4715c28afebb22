#include "http/FolderServer.h"


namespace HTTP {

FolderServer::FolderServer(const QString& folder, QObject* parent)
    : BaseServer(parent)
    , mFolder(folder)
{
}

FolderServer::~FolderServer()
{
    // No I/O thread may still be inside handleRequest() once this object's
    // members are gone.
    stopListening();
}

void FolderServer::setCredentials(const QByteArray& user, const QByteArray& password)
{
    mUser = user;
    mPassword = password;
    setAuthenticationRequired(true);
}

bool FolderServer::authenticate(const Request& request)
{
    // Both compared in full, whatever the first one gives.
    const bool userMatches = credentialsMatch(request.AuthUsername, mUser);
    const bool passwordMatches = credentialsMatch(request.AuthPassword, mPassword);
    return userMatches && passwordMatches && !mUser.isEmpty();
}

std::shared_ptr<Response> FolderServer::handleRequest(const std::shared_ptr<Request>& request)
{
    if (request->method() != RequestMethod::GET && request->method() != RequestMethod::HEAD)
        return nullptr;
    FolderItem item = fileInFolder(mFolder, *request);
    if (item.isNull())
        return nullptr;
    if (item.isFolder()) {
        // The index page must lie inside the folder too, once its links are followed.
        item = p_fileInFolder(mFolder, *request->checkedPath() + "/index.html");
        if (item.isNull())
            return nullptr;
    }
    return Responses::getFileResponse(item, *request);
}

} // namespace HTTP
