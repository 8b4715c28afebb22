#pragma once
// A data reference that holds a picture, encoded in the format of a type
// identifier: "com.microsoft.bmp", "com.compuserve.gif", "public.jpeg",
// "public.png" or "public.tiff" (letter case ignored), at the encoder's
// default quality; its kind is the binary kind of that identifier
// ("binaryType:public.png"). A null picture, any other identifier or a
// failing encoder leave the reference empty (not valid).
// The picture side of ZNTDataReference, kept here because the core layer
// does not know pictures. Any thread; the result is the caller's.

#include "core/ZNTDataReference.h"

#include <QImage>

namespace ZNTCoreLib {

std::shared_ptr<ZNTDataReference> zntDataReferenceFromPicture(const QImage& picture, const QString& typeIdentifier);

} // namespace ZNTCoreLib
