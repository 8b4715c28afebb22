#pragma once
// EpubWriter: an EPUB container built in memory. The first entry added is
// stored (the container's "mimetype" must come first, uncompressed, with no
// extra field and no data descriptor, for readers that sniff its first
// bytes); every later entry is deflated. Names are written as given (UTF-8),
// so the caller decides each entry's exact path inside the container. The
// bytes end with the archive's end record: nothing pads them.
//
// Container layout, little-endian (no ZIP64: the cap below keeps every
// size and offset within 32 bits):
//  per entry  local header "PK\3\4" (30 bytes), name, the entry's data
//  then       one central directory header "PK\1\2" (46 bytes) per entry, name
//  last       end record "PK\5\6" (22 bytes), no comment
//
// The whole archive is held in memory and capped at one entry's limit of
// ExtractionLimits: finish() answers none once a write failed or the cap was
// passed. One object builds one archive, on one thread.

#include <QByteArray>
#include <QString>
#include <optional>

class EpubWriter {
public:
    EpubWriter();
    EpubWriter(const EpubWriter&) = delete;
    EpubWriter& operator=(const EpubWriter&) = delete;

    // Adds one plain file; after a failure nothing more is written.
    void add(const QString& name, const QByteArray& data);
    // Closes the archive: its bytes, or none when a write failed.
    std::optional<QByteArray> finish();

private:
    bool append(const QByteArray& bytes);

    QByteArray mBytes;            // local headers and data so far, then the whole archive
    QByteArray mDirectory;        // the central directory's headers so far
    quint16 mEntries = 0;
    quint16 mDosTime = 0;
    quint16 mDosDate = 0;
    bool mOk = true;
    bool mFinished = false;
};
