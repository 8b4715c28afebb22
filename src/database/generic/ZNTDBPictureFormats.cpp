/*
 * Maps a uniform type identifier to an encoder's format name through a small fixed table.
 */
#include "database/generic/ZNTDBPictureFormats.h"

namespace ZNTDatabaseLib {

const char* pictureFormatForType(const QString& uniformTypeIdentifier)
{
    struct Row { const char* type; const char* format; };
    // The results point to string literals, so callers may keep them without freeing them.
    // "PUBLIC.PNG" gives "PNG".
    static const Row rows[] = {
        {"public.jpeg", "JPEG"},
        {"public.tiff", "TIFF"},
        {"public.png", "PNG"},
        {"com.microsoft.bmp", "BMP"},
    };
    for (const Row& row : rows) {
        if (uniformTypeIdentifier.compare(QLatin1String(row.type), Qt::CaseInsensitive) == 0)
            return row.format;
    }
    return nullptr;
}

} // namespace ZNTDatabaseLib
