// The multipart parser on arbitrary bytes. The first line of the input is
// the boundary, the rest the body. No crash; uploads stay inside the form's
// own folder and under the cap; the form writes back.
#include "http/MultipartForm.h"

#include <QFileInfo>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = bytes.indexOf('\n');
    const QByteArray boundary = newline < 0 ? bytes : bytes.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : bytes.mid(newline + 1);

    constexpr qint64 kCap = 4096;
    const auto form = HTTP::MultipartForm::fromData(body, boundary, kCap);
    QString folder;
    qint64 stored = 0;
    for (qsizetype i = 0; i < form->count(); ++i) {
        const QVariant value = form->element(form->name(i));
        if (value.metaType() != QMetaType::fromType<FolderItem>())
            continue;
        const FolderItem file = value.value<FolderItem>();
        if (!file.name().startsWith(QLatin1String("upload-")))
            std::abort();
        if (folder.isEmpty())
            folder = file.parent().path();
        if (file.parent().path() != folder)
            std::abort();
        stored += file.size();
    }
    if (stored > kCap)
        std::abort();
    (void)form->toString();
    return 0;
}
