#pragma once
// Pictures are GUI values that the core layer stores without knowing them:
// a property list writes a picture as its PNG bytes. The GUI layer installs
// the encoder (registerGuiValueConversions); without it a picture is a value
// of no writable kind. Install once at start-up, before other threads run.

#include <QByteArray>
#include <QVariant>
#include <optional>

using PictureEncoder = QByteArray (*)(const QVariant& picture);

void setPictureEncoder(PictureEncoder encoder);
bool variantIsPicture(const QVariant& v);                    // a QImage or QPixmap
std::optional<QByteArray> encodePicture(const QVariant& v);  // PNG bytes; nullopt when none
