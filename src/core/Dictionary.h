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
#include <QVarLengthArray>
#include <QVariant>
#include <memory>
#include <span>
#include <utility>

class Dictionary {
public:
    using Entry = std::pair<QVariant, QVariant>;

    Dictionary() = default;                 // null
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
    const void* identity() const { return d.get(); } // nullptr for a null handle

    qsizetype count() const;                // 0 for a null handle
    bool isEmpty() const { return count() == 0; }
    bool hasKey(const QVariant& key) const;
    // The value under key, or fallback (none by default) when absent.
    QVariant value(const QVariant& key, const QVariant& fallback = QVariant()) const;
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
    // Each entry's key hash sits beside it, so a look-up compares integers
    // and allocates nothing; small dictionaries (a record's columns) are
    // scanned, larger ones also keep an index from hash to the first
    // position holding it. The hashes of a small dictionary live in its
    // own block: one allocation fewer per dictionary.
    static constexpr qsizetype kIndexThreshold = 24;
    static constexpr qsizetype kInlineHashes = 6;
    struct Data {
        QList<Entry> entries;
        QVarLengthArray<size_t, kInlineHashes> hashes; // keyHash of each entry's key
        QHash<size_t, qsizetype> index;      // only above kIndexThreshold entries
    };
    static size_t keyHash(const QVariant& key);
    static bool sameKey(const QVariant& a, const QVariant& b);
    qsizetype positionOf(const QVariant& key, size_t hash) const;
    explicit Dictionary(std::shared_ptr<Data> data) : d(std::move(data)) {}
    Data& mutableData();
    void p_set(Entry&& entry, size_t hash); // requires a handle
    void rebuildIndex();
    static bool p_allDifferent(const QList<Entry>& entries, std::span<const size_t> hashes);

    std::shared_ptr<Data> d;
};

// A handle moves as its bytes (a shared_ptr does), so a QVariant holds it
// in place instead of in a block of its own.
Q_DECLARE_TYPEINFO(Dictionary, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Dictionary)
