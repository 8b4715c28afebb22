#pragma once
// JsonTexts: how a JSON parse makes the texts of an answer quickly.
// Member names are looked up by their bytes in a cache of the thread
// (NameCache), whose names come from one store for the whole run
// (NameStore); short ASCII values are cut from blocks that they share
// (core/TextBlocks.h). For JsonItem.cpp only: a parse uses them on its own
// thread.

#include "core/Dictionary.h"

#include <QByteArrayView>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace JsonTexts {

// The bytes of a text in words of eight, for the tables below.
inline size_t bytesHash(QByteArrayView bytes)
{
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    quint64 h = 0x9E3779B97F4A7C15ULL ^ quint64(left);
    for (; left >= 8; at += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        h = (std::rotl(h ^ word, 27) + word) * 0xFF51AFD7ED558CCDULL;
    }
    quint64 tail = 0;
    std::memcpy(&tail, at, size_t(left));
    h = (std::rotl(h ^ tail, 27) + tail) * 0xFF51AFD7ED558CCDULL;
    return size_t(h ^ (h >> 29));
}

inline bool isAscii(const char* text, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (uchar(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// Whether UTF-8 bytes spell exactly the text, which is ASCII.
inline bool sameAscii(const char* text, qsizetype length, const QString& ascii)
{
    if (ascii.size() != length)
        return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(ascii.constData());
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight at a time: the bytes widened to units. A byte of a longer UTF-8
    // sequence (0x80 and up) never equals an ASCII unit.
    for (; i + 8 <= length; i += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i));
        const __m128i widened = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
        const __m128i expected = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(widened, expected)) != 0xFFFF)
            return false;
    }
#endif
    for (; i < length; ++i) {
        if (units[i] != char16_t(uchar(text[i])))
            return false;
    }
    return true;
}

// The texts of member names, kept for the whole run in blocks that only
// grow, up to kMaxUnits in all: a name made from them (fromRawData) is
// copied into every dictionary that has the member and dropped with it
// without touching a reference count, which the thousands of members of
// an answer would otherwise do twice each. One store for every thread, so
// answers read at the same time share their names; the thread caches below
// ask it only for names new to them. Past the bound, names are ordinary
// texts.
class NameStore {
public:
    static constexpr qsizetype kMaxUnits = 256 * 1024;

    static NameStore& shared()
    {
        static NameStore* store = new NameStore(); // never destroyed: its texts may outlive every static
        return *store;
    }

    // The stored text of those UTF-8 bytes; a null text when the store is full.
    QString text(QByteArrayView bytes)
    {
        QMutexLocker lock(&mMutex);
        const auto known = mTexts.constFind(bytes.toByteArray());
        if (known != mTexts.cend())
            return *known;
        const QString decoded = QString::fromUtf8(bytes);
        const qsizetype units = decoded.size() + 1; // with a NUL after it, as texts have
        if (mStoredUnits + units > kMaxUnits)
            return QString();
        if (units > mFreeUnits) {
            const qsizetype blockUnits = std::max<qsizetype>(kBlockUnits, units);
            mBlocks.push_back(std::make_unique<char16_t[]>(size_t(blockUnits)));
            mFree = mBlocks.back().get();
            mFreeUnits = blockUnits;
        }
        std::memcpy(mFree, decoded.constData(), size_t(decoded.size()) * sizeof(char16_t));
        mFree[decoded.size()] = u'\0';
        const QString stored = QString::fromRawData(reinterpret_cast<const QChar*>(mFree), decoded.size());
        mFree += units;
        mFreeUnits -= units;
        mStoredUnits += units;
        mTexts.insert(bytes.toByteArray(), stored);
        return stored;
    }

private:
    static constexpr qsizetype kBlockUnits = 8 * 1024;

    QMutex mMutex;
    QHash<QByteArray, QString> mTexts;                 // guarded by mMutex
    std::vector<std::unique_ptr<char16_t[]>> mBlocks;  // guarded by mMutex
    char16_t* mFree = nullptr;                         // guarded by mMutex
    qsizetype mFreeUnits = 0;                          // guarded by mMutex
    qsizetype mStoredUnits = 0;                        // guarded by mMutex
};

// A member name as the dictionaries take it: its text and Dictionary's
// hash. A name the cache keeps also remembers, from one object to the
// next, what answers tend to repeat under it:
//  - the name that came after it, which the next object of the same shape
//    names again;
//  - the last short ASCII text under it (a kind, a language, a currency),
//    which the next one shares when it is the same; a name whose texts
//    keep changing (an id, a title) stops being compared.
struct Name {
    static constexpr int kMaxMisses = 4;

    QVariant text;
    QByteArray utf8;            // the bytes it was read from
    size_t hash = 0;
    bool remembers = false;     // kept: what follows holds from one parse to the next
    Name* next = nullptr;       // kept too, or none
    QString lastValue;
    int valueMisses = 0;        // texts that differed from lastValue, less those that matched

    const QString& string() const { return *static_cast<const QString*>(text.constData()); }
};

// The member names a thread has read, by their bytes, kept from one parse
// to the next: an answer names the same few dozen members over and over,
// and so do the answers after it. Open addressing over names that stay
// where they are until the cache is emptied. Bounded: names longer than
// kMaxNameBytes are not kept, and a full cache starts again empty at the
// next parse. One per thread, so parses on other threads never wait for it.
class NameCache {
public:
    static constexpr qsizetype kMaxNameBytes = 64;
    static constexpr qsizetype kMaxNames = 1024;

    static NameCache& forThisThread()
    {
        static thread_local NameCache cache;
        return cache;
    }

    static Name nameOf(QByteArrayView bytes, QString text = QString())
    {
        Name name;
        name.text = text.isNull() ? QString::fromUtf8(bytes) : std::move(text);
        name.utf8 = bytes.toByteArray();
        name.hash = Dictionary::keyHashOf(name.text);
        return name;
    }

    // Called before a parse: nothing read by an earlier one is in use.
    void startParse()
    {
        if (qsizetype(mNames.size()) >= kMaxNames) {
            mSlots.clear();
            mNames.clear();
        }
    }

    // The kept name of those bytes; nullptr for bytes it does not keep.
    // A name stays where it is until the next startParse().
    Name* find(QByteArrayView bytes)
    {
        if (bytes.size() > kMaxNameBytes)
            return nullptr;
        const size_t hash = bytesHash(bytes);
        if (!mSlots.empty()) {
            const size_t mask = mSlots.size() - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const Slot& slot = mSlots[i];
                if (!slot.name)
                    break;
                if (slot.byteHash == hash && slot.bytes == bytes)
                    return slot.name;
            }
        }
        if (qsizetype(mNames.size()) >= kMaxNames)
            return nullptr;
        if ((mNames.size() + 1) * 2 > mSlots.size())
            p_grow();
        Slot& slot = p_free(hash);
        slot.byteHash = hash;
        slot.bytes = bytes.toByteArray();
        mNames.push_back(nameOf(bytes, NameStore::shared().text(bytes)));
        slot.name = &mNames.back();
        slot.name->remembers = true;
        return slot.name;
    }

private:
    struct Slot {
        size_t byteHash = 0;
        QByteArray bytes;
        Name* name = nullptr;   // none: a free slot
    };

    Slot& p_free(size_t hash)
    {
        const size_t mask = mSlots.size() - 1;
        size_t i = hash & mask;
        while (mSlots[i].name)
            i = (i + 1) & mask;
        return mSlots[i];
    }

    void p_grow()
    {
        std::vector<Slot> old = std::move(mSlots);
        mSlots = std::vector<Slot>(std::max<size_t>(64, old.size() * 2));
        for (Slot& slot : old) {
            if (slot.name)
                p_free(slot.byteHash) = std::move(slot);
        }
    }

    std::vector<Slot> mSlots;
    std::deque<Name> mNames;    // never moved while kept
};

} // namespace JsonTexts
