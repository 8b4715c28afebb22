#pragma once
// WebSharingSettings: where and how the library is shared, kept in a file of
// its own ("websharing.json") in the preferences folder.
//
// By default the library is shared on this computer only (127.0.0.1, port
// 8080). Sharing on the network means choosing one of the computer's
// addresses and setting a user and a password; then every connection is
// TLS (1.2 or later) with Basic authentication. The password is never
// stored: only a salted PBKDF2-SHA256 hash of it.
//
// The certificate is the user's PEM file (certificate and key together), or
// one made at first use with openssl into the preferences folder
// ("websharing.pem", readable by the user only). makeCertificate() runs a
// tool: call it on a worker, never on the interface thread.
//
// A plain value; load() and save() read and write the file (whole, through
// the one writer, readable by the user only: it holds the password's salt and
// hash). Failures: load() of a missing or unreadable file gives the
// defaults; save() and makeCertificate() answer false with the reason.

#include <QByteArray>
#include <QString>

struct WebSharingSettings {
    static constexpr quint16 kDefaultPort = 8080;
    static constexpr int kHashIterations = 100'000;

    QString address = QStringLiteral("127.0.0.1"); // the address listened on
    quint16 port = kDefaultPort;
    QString user;
    QByteArray passwordSalt;                        // random, 16 bytes
    QByteArray passwordHash;                        // PBKDF2-SHA256 of the password, 32 bytes
    int hashIterations = kHashIterations;
    QString certificateFile;                        // empty: the one made in the preferences folder
    QString preferencesFolder;                      // where the settings and the made certificate live

    // Whether the address is one other than this computer's loopback.
    bool sharesOnNetwork() const;
    bool hasPassword() const { return !passwordHash.isEmpty() && !passwordSalt.isEmpty(); }
    // A new salt and the hash of password (an empty password clears both).
    void setPassword(const QString& password);
    // Whether password hashes to the stored hash (compared in constant time).
    bool passwordMatches(const QByteArray& password) const;

    // The certificate to use: the user's file, else the made one's path.
    QString certificatePath() const;
    // Makes a self-signed certificate and key at certificatePath() with
    // openssl (through ToolRunner), the file readable by the user only.
    // Blocks while the tool runs: a worker's call.
    bool makeCertificate(QString* why) const;

    // The file in the preferences folder.
    QString settingsFile() const;
    // The settings of that preferences folder (empty: the application's).
    static WebSharingSettings load(const QString& preferencesFolder = QString());
    bool save(QString* why) const;
};
