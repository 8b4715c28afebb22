#pragma once
// Dictionary: the system's dictionary value.
//  - A handle: copies of a Dictionary share one dictionary; clone() copies deeply.
//    A default-constructed handle is null ("none"); Dictionary::create() makes an
//    empty one. Calling a mutator on a null handle throws ZNTException (-108).
//  - Keys are variants. Text keys are compared without regard to letter case
//    (case-folded code point by code point): keys that differ only in case are one
//    key, which keeps its first spelling and takes the latest value. Matching a
//    text allocates nothing.
//  - Numbers are keys by value (1 and 1.0 are one key); 1 and "1" are two keys.
//  - Enumeration follows insertion order, so files come out in a stable order.
// Not thread-safe: a dictionary is used by one thread at a time.

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <atomic>
#include <span>
#include <utility>

class Dictionary {
public:
    using Entry = std::pair<QVariant, QVariant>;

    Dictionary() = default;                 // null
    Dictionary(const Dictionary& other) noexcept : d(other.d) { p_retain(); }
    Dictionary(Dictionary&& other) noexcept : d(std::exchange(other.d, nullptr)) {}
    Dictionary& operator=(const Dictionary& other) noexcept
    {
        Dictionary copy(other);
        std::swap(d, copy.d);
        return *this;
    }
    Dictionary& operator=(Dictionary&& other) noexcept
    {
        Dictionary moved(std::move(other)); // other is left null, as a moved-from handle is
        std::swap(d, moved.d);
        return *this;
    }
    ~Dictionary()
    {
        if (d && d->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            p_destroy(d);
    }

    static Dictionary create();             // empty
    // What setValue() of each entry in turn makes (a key repeated in another
    // letter case keeps its first spelling and its last value), in one go,
    // the entries moved out of the range: for readers that collect an
    // object's members first. hashes, when not empty, holds keyHashOf() of
    // each key (a reader that meets the same names again computes it once).
    static Dictionary fromEntries(std::span<Entry> entries, std::span<const size_t> hashes = {});
    // The same, taking over the list itself when its keys are all different
    // (then without moving an entry); hashes as above.
    static Dictionary fromEntries(QList<Entry>&& entries, std::span<const size_t> hashes = {});
    // The hash under which a key is matched (equal for keys that are one).
    static size_t keyHashOf(const QVariant& key) { return keyHash(key); }
    static Dictionary fromVariant(const QVariant& v); // null unless v holds a Dictionary
    QVariant toVariant() const;             // an invalid variant for a null handle

    bool isNull() const { return !d; }
    bool isSameObject(const Dictionary& other) const { return d == other.d; }
    const void* identity() const { return d; } // nullptr for a null handle

    qsizetype count() const;                // 0 for a null handle
    bool isEmpty() const { return count() == 0; }
    bool hasKey(const QVariant& key) const;
    // The value under key, or fallback (none by default) when absent.
    QVariant value(const QVariant& key, const QVariant& fallback = QVariant()) const;
    // The value under the text key, or none: as value(QString(key)), without
    // making the text (records read their fields under such names).
    QVariant value(QLatin1String key) const;
    void setValue(const QVariant& key, const QVariant& value);
    bool remove(const QVariant& key);       // true when the key was there
    void clear();

    // Entries by position, in insertion order.
    const Entry& at(qsizetype i) const;
    // Replaces the value of the entry at position i; its key stays.
    // Throws ZNTException (-108) for a null handle or a position out of range.
    void setValueAt(qsizetype i, QVariant value);
    QVariantList keys() const;
    QVariantList values() const;

    // A deep copy: nested dictionaries (also inside lists) are copied too.
    Dictionary clone() const;
    // The same deep copy of any value: a dictionary or a list is copied with
    // everything nested in it; any other value is returned as it is.
    static QVariant cloneValue(const QVariant& value);

    // Range-for over the entries, in insertion order.
    QList<Entry>::const_iterator begin() const;
    QList<Entry>::const_iterator end() const;

    // The normalised form under which a key is matched (for diagnostics and tests).
    static QString keyToken(const QVariant& key);

private:
    friend class JsonTreeBuilder;

    // Each entry's key hash sits beside it, so a look-up compares integers
    // and allocates nothing; small dictionaries (a record's columns) are
    // scanned, larger ones also keep an index from hash to the first
    // position holding it.
    // The shared state, the entries and their hashes are one block: the
    // header, then room for that many entries, then as many hashes. One
    // made at its size (a reader's object) costs one allocation; one that
    // outgrows its room moves the entries and hashes to a block of their
    // own, the header staying where the handles point.
    static constexpr qsizetype kIndexThreshold = 24;
    static constexpr qsizetype kFirstRoom = 4;   // of create()
    struct Data {
        std::atomic<int> ref{1};             // handles
        qsizetype count = 0;
        qsizetype room = 0;                  // entries there is space for
        Entry* entries = nullptr;            // in the block or in grown
        size_t* hashes = nullptr;            // keyHash of each entry's key
        void* grown = nullptr;               // the entries' own block, once outgrown
        QHash<size_t, qsizetype> index;      // only above kIndexThreshold entries
    };
    static size_t keyHash(const QVariant& key);
    static bool sameKey(const QVariant& a, const QVariant& b);
    qsizetype positionOf(const QVariant& key, size_t hash) const;
    // The position of the first entry of hash whose key sameKey(key) holds.
    template <class SameKey>
    qsizetype p_positionWhere(size_t hash, SameKey&& sameKey) const;
    explicit Dictionary(Data* data) : d(data) {}
    static Data* p_allocate(qsizetype room);
    static void p_destroy(Data* data);
    void p_retain() const
    {
        if (d)
            d->ref.fetch_add(1, std::memory_order_relaxed);
    }
    Data& mutableData();
    void p_set(Entry&& entry, size_t hash); // requires a handle
    void p_makeRoom(qsizetype count);
    void rebuildIndex();
    static bool p_allDifferent(const Entry* entries, std::span<const size_t> hashes);
    // What fromEntries() makes of count entries lying in the caller's
    // storage, which they are moved out of as their bytes (QVariant is
    // relocatable): afterwards the caller neither uses nor destroys them.
    static Dictionary p_fromRelocated(Entry* entries, const size_t* hashes, qsizetype count);

    Data* d = nullptr;
};

// A handle moves as its bytes (a pointer), so a QVariant holds it in place
// instead of in a block of its own.
Q_DECLARE_TYPEINFO(Dictionary, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Dictionary)
