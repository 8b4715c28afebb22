#include "ebook/extraction/EpubWriter.h"

#include "ebook/extraction/ExtractionLimits.h"

#include <archive.h>
#include <archive_entry.h>

EpubWriter::EpubWriter()
{
    mArchive = archive_write_new();
    archive_write_set_format_zip(mArchive);
    archive_write_zip_set_compression_store(mArchive);
    mOk = archive_write_open(mArchive, this, nullptr, &EpubWriter::write, nullptr) == ARCHIVE_OK;
}

EpubWriter::~EpubWriter()
{
    archive_write_free(mArchive);
}

void EpubWriter::add(const QString& name, const QByteArray& data)
{
    if (!mOk || mFinished)
        return;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, data.size());
    mOk = archive_write_header(mArchive, entry) == ARCHIVE_OK
          && archive_write_data(mArchive, data.constData(), size_t(data.size())) == data.size();
    archive_entry_free(entry);
    if (mFirst) { // only the first entry, "mimetype", is stored
        archive_write_zip_set_compression_deflate(mArchive);
        mFirst = false;
    }
}

std::optional<QByteArray> EpubWriter::finish()
{
    if (!mFinished) {
        mFinished = true;
        mOk = mOk && archive_write_close(mArchive) == ARCHIVE_OK;
    }
    return mOk ? std::optional<QByteArray>(mBytes) : std::nullopt;
}

ssize_t EpubWriter::write(archive*, void* self, const void* buffer, size_t length)
{
    auto* writer = static_cast<EpubWriter*>(self);
    if (writer->mBytes.size() + qint64(length) > ExtractionLimits::maxEntryBytes())
        return -1;
    writer->mBytes.append(static_cast<const char*>(buffer), qsizetype(length));
    return ssize_t(length);
}
