#pragma once
// CloudService: the cloud storage services a window copies books to and
// imports books from. The application keeps one session of each; None
// names none (what an import or export that is not to the cloud maps to).
// Any thread.
//
// The values are those the sessions have always been asked by (1 Dropbox,
// 2 Google Drive); nothing stores them. A number no service has is no
// service: every test of a service compares with one of the named ones.

#include <QHashFunctions>
#include <QtGlobal>

enum class CloudService : qint64 {
    None = 0,
    Dropbox = 1,
    GoogleDrive = 2,
};

inline size_t qHash(CloudService service, size_t seed = 0)
{
    return qHash(qint64(service), seed);
}
