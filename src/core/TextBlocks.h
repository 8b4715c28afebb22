#pragma once
// TextBlocks: the short texts of one document read (a JSON answer, an XML
// file), cut from blocks of a few KiB that they share instead of one
// allocation each. Each text is a QString of its own over its part of a
// block, followed by a NUL as every QString's text is; the block goes when
// its last text does. A text that is changed while another still shares
// the block is copied first, as any shared QString is; one left alone in
// its block may grow over the parts of texts that are gone. A text that
// outlives the rest keeps at most its block alive.
// The reader that owns it uses it on one thread; the texts it makes may go
// anywhere, as any QString.

#include <QString>
#include <QStringView>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class TextBlocks {
public:
    static constexpr qsizetype kMaxUnits = 128;   // longer texts have their own allocation
    TextBlocks() = default;
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;
    ~TextBlocks() { p_release(); }

    // The text of those UTF-8 bytes: from a block when they are ASCII and
    // short, else decoded into an allocation of its own.
    QString text(const char* utf8, qsizetype length)
    {
        if (length > kMaxUnits)
            return QString::fromUtf8(utf8, length);
        if (length + 1 > mFree)
            p_startBlock();
        if (!widenAscii(utf8, length, mNext))
            return QString::fromUtf8(utf8, length);
        return p_cut(length);
    }

    // A copy of the text, from a block when it is short.
    QString text(QStringView text)
    {
        const qsizetype length = text.size();
        if (length > kMaxUnits)
            return text.toString();
        if (length + 1 > mFree)
            p_startBlock();
        std::memcpy(mNext, text.utf16(), size_t(length) * sizeof(char16_t));
        return p_cut(length);
    }

private:
    static constexpr qsizetype kBlockUnits = 2048;

    // The text of the next length units of the block, written already.
    QString p_cut(qsizetype length)
    {
        char16_t* at = mNext;
        at[length] = u'\0';
        mNext += length + 1;
        mFree -= length + 1;
        ++mTexts;
        return QString(QString::DataPointer(mBlock, at, length));
    }
    using Block = QTypedArrayData<char16_t>;

    // Copies ASCII bytes into units; false, with out partly written, when
    // a byte is not ASCII. Short texts take two loads that overlap rather
    // than a byte at a time.
    static bool widenAscii(const char* in, qsizetype length, char16_t* out)
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        if (length >= 16) {
            __m128i seen = zero;
            const auto sixteen = [&](qsizetype at) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
                seen = _mm_or_si128(seen, bytes);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(bytes, zero));
            };
            qsizetype i = 0;
            for (; i + 16 <= length; i += 16)
                sixteen(i);
            if (i < length)
                sixteen(length - 16);
            return _mm_movemask_epi8(seen) == 0;
        }
        if (length >= 8) {
            const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
            const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + length - 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length - 8), _mm_unpacklo_epi8(tail, zero));
            return _mm_movemask_epi8(_mm_or_si128(head, tail)) == 0;
        }
        if (length >= 4) {
            quint32 head;
            quint32 tail;
            std::memcpy(&head, in, 4);
            std::memcpy(&tail, in + length - 4, 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(head)), zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + length - 4), _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(tail)), zero));
            return ((head | tail) & 0x80808080u) == 0;
        }
#endif
        for (qsizetype i = 0; i < length; ++i) {
            if (uchar(in[i]) >= 0x80)
                return false;
            out[i] = char16_t(uchar(in[i]));
        }
        return true;
    }

    // A new block starts counted as held by every text it could hold and
    // by this; p_release() gives back what was not used. So cutting a text
    // costs no atomic operation, and a text dropped before then never
    // frees the block under the others.
    void p_startBlock()
    {
        p_release();
        const auto [block, units] = Block::allocate(kBlockUnits);
        Q_CHECK_PTR(block);
        mBlock = block;
        mNext = units;
        mFree = kBlockUnits;
        mTexts = 0;
        mBlock->ref_.storeRelaxed(int(kBlockUnits) + 1);
    }

    void p_release()
    {
        if (!mBlock)
            return;
        const int unused = int(kBlockUnits - mTexts) + 1;
        if (mBlock->ref_.fetchAndAddOrdered(-unused) == unused)
            Block::deallocate(mBlock); // every text cut from it is gone already
        mBlock = nullptr;
        mFree = 0;
    }

    Block* mBlock = nullptr;
    char16_t* mNext = nullptr;
    qsizetype mFree = 0;     // units left in the block
    qsizetype mTexts = 0;    // cut from the block so far
};
