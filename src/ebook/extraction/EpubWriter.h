#pragma once
// EpubWriter: an EPUB container built in memory through libarchive's zip
// writer. The first entry added is stored (the container's "mimetype" must
// come first and uncompressed for readers that sniff it); every later entry
// is deflated. Names are written as given (UTF-8), so the caller decides
// each entry's exact path inside the container.
//
// The whole archive is held in memory and capped at one entry's limit of
// ExtractionLimits: finish() answers none once a write failed or the cap was
// passed. One object builds one archive, on one thread.

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

struct archive;

class EpubWriter {
public:
    EpubWriter();
    ~EpubWriter();
    EpubWriter(const EpubWriter&) = delete;
    EpubWriter& operator=(const EpubWriter&) = delete;

    // Adds one plain file; after a failure nothing more is written.
    void add(const QString& name, const QByteArray& data);
    // Closes the archive: its bytes, or none when a write failed.
    std::optional<QByteArray> finish();

private:
    static ssize_t write(archive*, void* self, const void* buffer, size_t length);

    archive* mArchive = nullptr;
    QByteArray mBytes;
    bool mOk = false;
    bool mFirst = true;
    bool mFinished = false;
};
