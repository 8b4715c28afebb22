#include "core/UndeclaredText.h"

#include "core/RtfCodePages.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>

#include <memory>

namespace ZNTCoreLib {

namespace {

// UTF-16 of Latin letters without a mark: a zero in every other byte, on
// one side only. Little-endian when the odd bytes are the zeros.
std::optional<QStringConverter::Encoding> utf16ByZeros(QByteArrayView sample)
{
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i + 1 < sample.size(); i += 2) {
        evenZeros += sample.at(i) == 0;
        oddZeros += sample.at(i + 1) == 0;
    }
    const qsizetype units = sample.size() / 2;
    // A quarter of the units at least, and hardly any zero on the other side.
    if (units < 2)
        return std::nullopt;
    if (oddZeros * 4 >= units && evenZeros * 16 <= oddZeros)
        return QStringConverter::Utf16LE;
    if (evenZeros * 4 >= units && oddZeros * 16 <= evenZeros)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// The names ICU's detector gives the encodings taken from it (its own).
constexpr const char* kEastAsian[] = {"GB18030", "Shift_JIS", "EUC-JP", "EUC-KR", "Big5"};

// The East Asian encoding ICU's detector ranks first; empty for none.
QByteArray eastAsianEncoding(QByteArrayView sample)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status))
        return {};
    ucsdet_setText(detector.get(), sample.data(), int32_t(sample.size()), &status);
    const UCharsetMatch* best = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !best)
        return {};
    const char* name = ucsdet_getName(best, &status);
    const int32_t confidence = ucsdet_getConfidence(best, &status);
    if (U_FAILURE(status) || !name || confidence < kLeastConfidence)
        return {};
    for (const char* known : kEastAsian) {
        if (qstrcmp(name, known) == 0)
            return QByteArray(known);
    }
    return {};
}

// ICU's own substitute for one bad byte is U+001A, a control character
// that shows as nothing: every bad sequence becomes U+FFFD, as Qt's
// decoders make it.
void U_CALLCONV replacementCharacter(const void*, UConverterToUnicodeArgs* arguments, const char*, int32_t,
                                     UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR)
        return;                                      // reset, close, clone: nothing to write
    static constexpr UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(arguments, &kReplacement, 1, 0, status);
}

// bytes in an encoding ICU converts; a character cut at the end of an
// opening is held back (not flushed). None when ICU has no such converter.
std::optional<QString> convertedByIcu(const QByteArray& name, const QByteArray& bytes, TextBytes part)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(name.constData(), &status), ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), replacementCharacter, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // A byte gives at most one UTF-16 unit in these encodings (GB18030's
    // four-byte forms two), so the text never outgrows the bytes.
    QString text(bytes.size() + 2, Qt::Uninitialized);
    UChar* target = reinterpret_cast<UChar*>(text.data());
    const char* source = bytes.constData();
    ucnv_toUnicode(converter.get(), &target, target + text.size(), &source, source + bytes.size(), nullptr,
                   /*flush*/ part == TextBytes::Whole, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(target - reinterpret_cast<UChar*>(text.data()));
    return text;
}

} // namespace

QStringConverter::Flags zntDecoderFlags(TextBytes part)
{
    // Stateless: a character cut at the end is an error, shown as U+FFFD,
    // not kept back for bytes that never come.
    return part == TextBytes::Whole ? QStringConverter::Flag::Stateless : QStringConverter::Flag::Default;
}

QString zntUndeclaredText(const QByteArray& bytes, TextBytes part)
{
    const QByteArrayView sample = QByteArrayView(bytes).first(qMin(bytes.size(), kSampleBytes));
    if (const std::optional<QStringConverter::Encoding> utf16 = utf16ByZeros(sample)) {
        QStringDecoder decoder(*utf16, zntDecoderFlags(part));
        return decoder.decode(bytes);
    }
    // A whole text cut inside a character is no UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8, zntDecoderFlags(part));
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    if (const QByteArray eastAsian = eastAsianEncoding(sample); !eastAsian.isEmpty()) {
        if (std::optional<QString> converted = convertedByIcu(eastAsian, bytes, part))
            return *std::move(converted);
    }
    return RtfCodePages::decode(RtfCodePages::kDefault, bytes);
}

} // namespace ZNTCoreLib
