/*
 * Two switches map an export kind or an import source to its cloud service; the default branch
 * gives None, so a newly added kind counts as not cloud.
 */
#include "ui/shared/CloudStorage.h"

CloudService CloudStorage::serviceOf(ExportKind kind)
{
    switch (kind) {
    case ExportKind::Dropbox: return CloudService::Dropbox;
    case ExportKind::GoogleDrive: return CloudService::GoogleDrive;
    default: return CloudService::None;
    }
}

CloudService CloudStorage::serviceOf(ImportSource source)
{
    switch (source) {
    case ImportSource::Dropbox: return CloudService::Dropbox;
    case ImportSource::GoogleDrive: return CloudService::GoogleDrive;
    default: return CloudService::None;
    }
}
