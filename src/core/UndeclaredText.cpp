#include "core/UndeclaredText.h"

#include "core/RtfCodePages.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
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

// bytes in an encoding ICU converts; a character cut at the end is held
// back (not flushed). None when ICU has no such converter.
std::optional<QString> convertedByIcu(const QByteArray& name, const QByteArray& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(name.constData(), &status), ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // A byte gives at most one UTF-16 unit in these encodings (GB18030's
    // four-byte forms two), so the text never outgrows the bytes.
    QString text(bytes.size() + 2, Qt::Uninitialized);
    UChar* target = reinterpret_cast<UChar*>(text.data());
    const char* source = bytes.constData();
    ucnv_toUnicode(converter.get(), &target, target + text.size(), &source, source + bytes.size(), nullptr,
                   /*flush*/ false, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(target - reinterpret_cast<UChar*>(text.data()));
    return text;
}

} // namespace

QString zntUndeclaredText(const QByteArray& bytes)
{
    const QByteArrayView sample = QByteArrayView(bytes).first(qMin(bytes.size(), kSampleBytes));
    if (const std::optional<QStringConverter::Encoding> utf16 = utf16ByZeros(sample)) {
        QStringDecoder decoder(*utf16); // keeps a unit cut at the end back
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8); // keeps a character cut at the end back
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    if (const QByteArray eastAsian = eastAsianEncoding(sample); !eastAsian.isEmpty()) {
        if (std::optional<QString> converted = convertedByIcu(eastAsian, bytes))
            return *std::move(converted);
    }
    return RtfCodePages::decode(RtfCodePages::kDefault, bytes);
}

} // namespace ZNTCoreLib
