#include "ebook/extraction/MobiHeader.h"

#include "ebook/extraction/ExtractionLimits.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <mobi.h>

namespace MobiHeader {

qint64 status(const QString& path)
{
    if (QFileInfo(path).size() > ExtractionLimits::maxEntryBytes())
        return ExtractionStatus::kTooLarge;
    const std::unique_ptr<MOBIData, void (*)(MOBIData*)> mobi(mobi_init(), mobi_free);
    if (!mobi || mobi_load_filename(mobi.get(), QFile::encodeName(path).constData()) != MOBI_SUCCESS)
        return ExtractionStatus::kUnreadable;
    const MOBIData* m = mobi.get();
    if (!m->ph || !m->rh || m->rh->text_record_count >= m->ph->rec_count)
        return ExtractionStatus::kUnreadable;
    const bool palmDoc = std::strcmp(m->ph->type, "TEXt") == 0 && std::strcmp(m->ph->creator, "REAd") == 0;
    if (!m->mh && !palmDoc)
        return ExtractionStatus::kUnreadable;
    return 0;
}

} // namespace MobiHeader
