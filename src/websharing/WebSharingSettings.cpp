/*
 * Keeps the sharing settings as JSON, the password as a salted hash, and has openssl make a
 * certificate on request. load() starts from a value holding the defaults and overwrites it from
 * the file, while save() writes the same keys back, so a key changed in one must change in the
 * other. Setting and checking a password share one derivation, whose salt and iteration count
 * travel with the hash. Both the settings and the made certificate reach the disk through one
 * helper that restricts the file before filling it.
 */
#include "websharing/WebSharingSettings.h"

#include "base/ZNTBundledApp.h"
#include "core/FileSaver.h"
#include "core/ToolRunner.h"
#include "http/BaseServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// The file records the salt and the iteration count but not the algorithm or the length of 32, so
// changing either here makes every hash already stored stop matching.
QByteArray derived(const QByteArray& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations, 32);
}

// Saves bytes readable by the user alone (made so before a byte is written),
// through the one writer; why not in words, empty when saved.
QString savePrivately(const FolderItem& file, const QByteArray& bytes)
{
    FileSaver out(file);
    if (!out.open())
        return out.failure().text();
    // The order matters: the device has to be open before its permissions can be set, and they
    // must be set before write(), or the bytes would lie for a moment under the default ones.
    if (!out.device().setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancel();
        return QStringLiteral("Could not save “%1”. It could not be made private. No file was changed.").arg(file.path());
    }
    // commit() runs only after a complete write(); when either fails the text comes from
    // failure().
    return out.write(bytes) && out.commit() ? QString() : out.failure().text();
}

} // namespace

bool WebSharingSettings::sharesOnNetwork() const
{
    const QHostAddress host(address);
    return !host.isNull() && !host.isLoopback();
}

void WebSharingSettings::setPassword(const QString& password)
{
    // An empty password is not hashed: both fields go empty, so hasPassword() turns false and
    // passwordMatches() refuses everything, an empty password included.
    if (password.isEmpty()) {
        passwordSalt.clear();
        passwordHash.clear();
        return;
    }
    passwordSalt.resize(16);
    QRandomGenerator::system()->generate(passwordSalt.begin(), passwordSalt.end());
    // A loaded value may carry another count. It is set before hashing because passwordMatches()
    // derives with this member, and hash and count must agree.
    hashIterations = kHashIterations;
    passwordHash = derived(password.toUtf8(), passwordSalt, hashIterations);
}

bool WebSharingSettings::passwordMatches(const QByteArray& password) const
{
    if (!hasPassword())
        return false;
    // The password must come as UTF-8, the form setPassword() hashed; other bytes for the same
    // letters would not match.
    return HTTP::BaseServer::credentialsMatch(derived(password, passwordSalt, hashIterations), passwordHash);
}

QString WebSharingSettings::certificatePath() const
{
    if (!certificateFile.isEmpty())
        return certificateFile;
    return QDir(preferencesFolder).filePath(QStringLiteral("websharing.pem"));
}

// `why` must point to a string: unlike in save(), it is written to without a test.
bool WebSharingSettings::makeCertificate(QString* why) const
{
    // The key is written here without a passphrase (-nodes); the folder goes with this object, so
    // no return below leaves that copy behind.
    QTemporaryDir work;
    if (!work.isValid()) {
        *why = QStringLiteral("No temporary folder for the certificate.");
        return false;
    }
    const QString key = work.filePath(QStringLiteral("key.pem"));
    const QString certificate = work.filePath(QStringLiteral("certificate.pem"));
    // The address goes into the certificate as an IP entry, so it must be numeric: openssl refuses
    // a host name there.
    ToolRequest request;
    request.tool = QStringLiteral("openssl");
    // An elliptic-curve key: made in a moment, accepted by every TLS 1.2 client.
    request.arguments = {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("3650"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=") + address, QStringLiteral("-addext"),
                         QStringLiteral("subjectAltName=IP:") + address,
                         QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate};
    request.timeoutMs = 30'000;
    const ToolResult result = ToolRunner().run(request);
    if (!result.succeeded()) {
        *why = QStringLiteral("The certificate could not be made: ") + result.errorText;
        return false;
    }
    QFile keyFile(key);
    QFile certificateFileIn(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFileIn.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("The certificate could not be read back.");
        return false;
    }
    // PEM blocks carry their own begin and end lines, so certificate and key can simply follow
    // each other in one file.
    const QByteArray pem = certificateFileIn.readAll() + keyFile.readAll();
    QDir().mkpath(QFileInfo(certificatePath()).absolutePath());
    // The key is a secret: the user's alone before a byte is written.
    if (const QString failure = savePrivately(FolderItem(certificatePath()), pem); !failure.isEmpty()) {
        *why = QStringLiteral("The certificate could not be written: ") + failure;
        return false;
    }
    return true;
}

QString WebSharingSettings::settingsFile() const
{
    return QDir(preferencesFolder).filePath(QStringLiteral("websharing.json"));
}

WebSharingSettings WebSharingSettings::load(const QString& folder)
{
    WebSharingSettings settings;
    // Set before anything is read, as settingsFile() builds on it; the early returns below thus
    // give defaults that save() can still write to the right folder.
    settings.preferencesFolder =
        folder.isEmpty() ? ZNTApplicationLib::ZNTBundledApp::shared().preferencesFolder().path() : folder;
    QFile file(settings.settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    // Broken JSON, or JSON that is no object, also ends up as an empty object here and gives the
    // defaults.
    if (json.isEmpty())
        return settings;
    settings.address = json.value(QStringLiteral("address")).toString(settings.address);
    const int port = json.value(QStringLiteral("port")).toInt(kDefaultPort);
    // Checked as an int before narrowing: 70000 cast straight to quint16 would become 4464,
    // whereas here it gives 8080, as 0 and negative numbers do.
    settings.port = port > 0 && port < 65536 ? quint16(port) : kDefaultPort;
    settings.user = json.value(QStringLiteral("user")).toString();
    settings.passwordSalt = QByteArray::fromBase64(json.value(QStringLiteral("salt")).toString().toLatin1());
    settings.passwordHash = QByteArray::fromBase64(json.value(QStringLiteral("hash")).toString().toLatin1());
    // PBKDF2 needs at least one iteration; a zero or negative count from the file would derive
    // nothing.
    settings.hashIterations = qMax(1, json.value(QStringLiteral("iterations")).toInt(kHashIterations));
    settings.certificateFile = json.value(QStringLiteral("certificate")).toString();
    return settings;
}

bool WebSharingSettings::save(QString* why) const
{
    QJsonObject json;
    json.insert(QStringLiteral("address"), address);
    json.insert(QStringLiteral("port"), int(port));
    json.insert(QStringLiteral("user"), user);
    json.insert(QStringLiteral("salt"), QString::fromLatin1(passwordSalt.toBase64()));
    json.insert(QStringLiteral("hash"), QString::fromLatin1(passwordHash.toBase64()));
    json.insert(QStringLiteral("iterations"), hashIterations);
    json.insert(QStringLiteral("certificate"), certificateFile);
    QDir().mkpath(preferencesFolder);
    // The password's salt and hash are the user's alone: the new file is
    // private before a byte is written, whatever the old one was.
    if (const QString failure = savePrivately(FolderItem(settingsFile()), QJsonDocument(json).toJson());
        !failure.isEmpty()) {
        if (why)
            *why = failure;
        return false;
    }
    return true;
}
