#pragma once
// SpellDictionary: one of the system's hunspell dictionaries, loaded once
// and shared by every spell checker of the process. hunspell itself is a
// module loaded with the first dictionary (SpellLibrary.h); without it
// there is no dictionary (and the module's loader says why, once).
//
// Which one (find): the interface language's, else "en_US", else none. A
// language "fr-CA" or "fr_CA" is served by "fr_CA"; then by "fr_FR", "fr"
// or, failing those, the first "fr_*" in name order. The dictionaries are
// the ".dic" and ".aff" pairs of the system's folders (/usr/share/hunspell,
// then the older myspell folders).
//
// Threads: find() and forLanguages() read folders and files, so they belong
// to worker threads. A loaded dictionary may be asked from any thread: one
// lock serialises the calls into hunspell, which is not reentrant. Nothing
// here reports: no dictionary is an answer (none), not a failure.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class SpellDictionary {
public:
    ~SpellDictionary();
    SpellDictionary(const SpellDictionary&) = delete;
    SpellDictionary& operator=(const SpellDictionary&) = delete;

    // The dictionary for the first of languages (see above), loaded or taken
    // from the ones loaded before; none when no folder holds a usable one.
    static std::shared_ptr<SpellDictionary> forLanguages(const QStringList& languages);
    // The base path ("/usr/share/hunspell/en_US", without extension) of the
    // dictionary chosen for languages among folders; empty when none.
    static QString find(const QStringList& languages, const QStringList& folders);
    static QStringList systemFolders();              // in order of preference

    QString name() const { return mName; }           // "en_US"
    // Whether the dictionary knows the word. A word it cannot even encode
    // counts as unknown; an empty one, or one longer than hunspell takes
    // (100 bytes), as known: there is nothing to underline in it.
    bool isCorrect(const QString& word) const;
    // At most max suggestions for word, best first.
    QStringList suggestions(const QString& word, int max) const;

    // Tests: the folders searched instead of the system's (none: the system's).
    static void testOnlySetFolders(const std::optional<QStringList>& folders);

private:
    struct Private;
    explicit SpellDictionary(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
    QString mName;
};
