#pragma once
// The picture formats of the database layer. The layer stores pictures as
// encoded bytes through core's picture service (core/PictureService.h):
// without one installed, picture columns and "picture" keys read back as
// their bytes, so nothing stored is lost, and a picture value finds no
// encoder, so it is not written. Pure function: any thread.

#include <QString>

namespace ZNTDatabaseLib {

// The encoder's format name for a uniform type identifier ("public.jpeg" ->
// "JPEG"); nullptr for any other identifier. Letter case is ignored.
const char* pictureFormatForType(const QString& uniformTypeIdentifier);

} // namespace ZNTDatabaseLib
