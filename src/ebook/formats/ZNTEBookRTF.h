#pragma once
// ZNTEBookRTF: the record of RTF documents, RTFD packages (a folder holding
// an RTF document beside its pictures) and plain text ("rtf", "rtfd",
// "txt"). A file that opens with "{\rtf" (any letter case) is typed "RTF
// Document" and its header is searched for the information group and the
// user-defined properties: groups of the document's own group, wherever
// they stand before the body (the first paragraph mark of the document's
// own level), within the file's first few megabytes. Anything else is typed
// "Plain Text Document" and yields nothing more. An RTFD package reads
// every RTF file it holds, in name order (a later one overrides), and its
// pictures in the same order, picture 1 being the cover.
//
// Information fields (the first group of each word, its text read by
// RtfReader::readInformation as the body is read: \'hh in the document's
// code page, \ansicpg, else 1252; \uN with the fallback \uc says; of a
// \upr pair the Unicode form): \nofpages, \nofchars, \nofwords (0 when absent), \title,
// \category, \company, \keywords (FormatRecords::keywordsFromField),
// \subject and \doccomm (the description: subject, one line break,
// comment), \author (when not empty, split as FormatRecords::
// authorsFromField says) and \creatim, of which only the parts present are
// kept: a year, a year and month, or a whole day, never today's month or day.
// User properties (\propname, \proptype > 0, \staticval) are kept under
// "userdict"; a name holding "title", "author" or "filename" also sets the
// title, the authors or the source ("Subtitle" sets the title).
//
// rtfData() reads the document's raw text again on every call. Status:
// NoFile when it has no file to read, NotAFile when the location is no file.
// textFile() names the file that holds the book's text, for readers that
// decode it themselves (an RTF file's bytes carry their own code pages).

#include "core/Dictionary.h"
#include "core/RtfReader.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class ZNTEBookRTF : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookRTF"}; // its name in the format table
    enum class Status : qint64 {
        NotAFile = 1000,
        NoFile = 1002,
    };
    ZNTEBookRTF();                 // empty: its format entry and type label

    virtual QString rtfData();
    // The document file: the location itself, or in an RTFD package its
    // "TXT.rtf", else its first RTF file in name order (letter case
    // ignored). None without a location, for a location that is no local
    // file (status NotAFile) or a package without an RTF file. Touches the disk.
    FolderItem textFile();
    // The same for a location (a file URL) alone, without a record: any
    // thread, no status.
    static FolderItem textFileAt(const QString& location);

    qint64 wordsCount() const;
    void setWordsCount(qint64 count);
    qint64 paragraphsCount() const;
    void setParagraphsCount(qint64 count);
    qint64 charactersCount() const;
    void setCharactersCount(qint64 count);
    Dictionary userDefinedProperties() const;         // null when none were read
    void setUserDefinedProperties(const Dictionary& properties);

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookRTF>(*this); }

private:
    void pp_metainfoFromRTFFile(const FolderItem& file);
    // document: the file's first bytes (its header and what follows).
    void p_searchMetaInfoInHeader(const QByteArray& document);
    void p_readInformation(const QList<RtfReader::InfoField>& fields);
    void p_readUserProperties(const QList<RtfReader::InfoField>& fields);
};

} // namespace ZNTEBookLib
