#pragma once
// Pictures in the e-book record: the record lives below the GUI layer (the
// console citation engine links it), so it never holds a decoded picture. A
// cover or a page image is kept as the encoded bytes of its file (JPEG, PNG,
// ...), which the GUI layer decodes when it shows them. This tells from the
// leading bytes whether bytes are a picture of a format the image readers
// of the program decode. A pure function: any thread.

#include <QByteArray>
#include <QString>

namespace ZNTEBookLib {

// "jpeg", "png", "gif", "bmp", "tiff" or "webp" by the bytes' signature; the
// empty text for anything else (empty bytes included).
QString imageBytesFormat(const QByteArray& bytes);

} // namespace ZNTEBookLib
