/*
 * Encodes the picture first and fills the reference only when bytes come back, so the returned
 * pointer is never null, even if its reference stays empty.
 */
#include "core/gui/ZNTPictureReference.h"

#include "core/gui/PictureUtilities.h"

namespace ZNTCoreLib {

std::shared_ptr<ZNTDataReference> zntDataReferenceFromPicture(const QImage& picture, const QString& typeIdentifier)
{
    auto reference = std::make_shared<ZNTDataReference>();
    if (const std::optional<QByteArray> bytes = zntPictureData(picture, typeIdentifier)) {
        reference->setContent(*bytes);
        reference->setDataType(ZNTDataReference::binaryType(typeIdentifier));
    }
    return reference;
}

} // namespace ZNTCoreLib
