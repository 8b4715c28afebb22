#include "ui/shared/CloudStorage.h"

qint64 CloudStorage::typeOfLocation(ExportKind kind)
{
    switch (kind) {
    case ExportKind::Dropbox: return kDropbox;
    case ExportKind::GoogleDrive: return kGoogleDrive;
    default: return 0;
    }
}

qint64 CloudStorage::typeOfLocation(ImportSource source)
{
    switch (source) {
    case ImportSource::Dropbox: return kDropbox;
    case ImportSource::GoogleDrive: return kGoogleDrive;
    default: return 0;
    }
}
