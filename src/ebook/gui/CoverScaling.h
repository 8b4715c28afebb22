#pragma once
// The e-book record keeps covers as encoded bytes and cannot decode pictures
// (it links Qt Core only). Programs that use Qt Gui install this scaler at
// start-up, before other threads run, so that thumbnails can be made.

#include <QByteArray>
#include <optional>

// Decodes picture, fits it centred into a width x height box (aspect kept,
// transparent around it) and encodes the result as PNG; none when the bytes
// are not a picture.
std::optional<QByteArray> scaledCoverBytes(const QByteArray& picture, int width, int height);

// Installs scaledCoverBytes as the record's cover scaler.
void installCoverScaler();
