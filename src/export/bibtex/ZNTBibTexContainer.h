#pragma once
// ZNTBibTexContainer: a BibTeX document: an ordered list of entries, its text
// (one entry a line, "\n" between them, none after the last), written to a
// file, and BibTeX text read back into entries.
//
// Reading (validateData with the format "txt", any letter case) reads the
// text as BibTeX does:
//  - text outside entries is ignored; an entry is "@type" then "{" or "(",
//    blanks and line ends allowed around them; it ends at its partner;
//  - "@comment" and "@preamble" blocks are skipped wherever they stand;
//    "@string{name = value}" defines a macro (jan to dec are predefined as
//    "January" to "December"; an undefined one stays its name);
//  - the key runs to the first ","; then fields "name = value", separated by
//    ","; a value is "{...}" (nesting kept, the outer braces not), "..."
//    (braces inside balance; a quote inside braces is text), a bare number
//    or macro, or several of these joined by "#";
//  - type, field and macro names are BibTeX identifiers (no blank and none
//    of "#%'(),={}), trimmed; the type keeps its letters as written. Every
//    brace counts, one after a backslash too, as BibTeX counts them;
//  - values are kept character for character, line ends included.
// An empty text or another format leaves the list as it was; any other text
// empties it first, and the answer is whether an entry was read. Failures
// leave a status and statusText (with the line) and what was read stays:
//   kMalformedEntry  an entry that is not BibTeX is left out, reading goes on
//                    after it;
//   kUnterminated    the text ends inside an entry: reading ends there;
//   kTooLarge        a text over kMaxText characters is refused whole (the
//                    list stays as it was).
// Nothing throws.
//
// Writing (write): toString through the one writer (zntSaveFile); false with
// kWriteFailed and why in words when it cannot be written; a folder or no file writes
// nothing and answers false.
//
// The container owns its list; elements() hands out the list itself, so an
// exporter appends to it directly. One thread at a time.

#include "core/Dictionary.h"
#include "ebook/metadata/ZNTMetadataContainer.h"
#include "export/bibtex/ZNTBibTexEntity.h"

#include <QList>

namespace ZNTBibTexLib {

class ZNTBibTexContainer : public ZNTMetadataLib::ZNTMetadataContainer {
public:
    static constexpr qint64 kMaxText = 64LL * 1024 * 1024;
    static constexpr qint64 kWriteFailed = 1001;
    static constexpr qint64 kTooLarge = 1100;
    static constexpr qint64 kUnterminated = 1101;
    static constexpr qint64 kMalformedEntry = 1102;

    ZNTBibTexContainer() = default;                  // empty
    explicit ZNTBibTexContainer(const QString& text); // parses text
    explicit ZNTBibTexContainer(const FolderItem& file); // reads the file; missing: empty

    QString version() const override { return QStringLiteral("0.99d"); }
    QString fileExtension() const override { return QStringLiteral("bib"); }
    QStringList availableFormats() const override { return {QStringLiteral("txt")}; }
    QString currentFormat() const override { return QStringLiteral("txt"); }
    QString rootID() const override { return QStringLiteral("@"); }

    QList<ZNTBibTexEntityRef>& elements() { return mmElements; }
    // Empties the list, then takes the valid members of entries in order.
    void setElements(const QList<ZNTBibTexEntityRef>& entries);

    QString toString() override;
    bool write(const FolderItem& file) override;

    // The last failure in words, with its line; empty after a clean read.
    QString statusText() const { return mStatusText; }
    // The macros of the last read (@string definitions), name to value.
    Dictionary abbreviations() const { return mmAbbreviationsDict; }

    // The separator between two entries' lines.
    static QLatin1String lineEnd() { return QLatin1String("\n"); }

protected:
    bool validateData(const QString& data, const QString& format) override;
    // Makes the entry of one block read and appends it: its type a type
    // record holding the name alone (so nothing is preset), its key, its
    // fields in the order read.
    virtual void p_parseEntity(const QString& type, const QString& key, const Dictionary& fields);

private:
    friend class BibTexReader;
    void pp_fail(qint64 code, const QString& text);

    QList<ZNTBibTexEntityRef> mmElements;
    Dictionary mmAbbreviationsDict;
    QString mStatusText;
};

} // namespace ZNTBibTexLib
