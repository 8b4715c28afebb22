#pragma once
// ZNTXmlPlistParser: the one reader and writer of XML property lists.
// One instance holds one root value: a dictionary, an array or a single value.
//
// Reading: construct on a FolderItem or on a text, test isValid(), then take
// data() and check its kind. Writing: construct empty (the root is an empty
// dictionary), set or fill data(), then write() or toString().
//
// Values read:  dict -> Dictionary, array -> QVariantList, string -> QString,
//   integer -> qint64 (every digit kept; a fraction truncates toward zero; out
//   of range saturates), real -> double, date -> QDateTime in local time with
//   the written wall-clock fields ("Z" is only a marker, as stored files
//   expect; a time in a daylight-saving gap keeps its fields at the offset
//   before the gap), data -> QByteArray, true/false -> bool; comments and
//   processing instructions are passed over wherever they stand (between
//   values and inside a value's text); anything else -> none.
//
// The plain shape this program writes is read straight from its UTF-8 bytes;
// every other document goes through QXmlStreamReader, with the same values.
//
// Safety: DOCTYPEs and the standard and internal entities are accepted, but a
// document that declares an external entity is refused without loading it;
// files over kMaxFileSize and nesting deeper than kMaxDepth are refused.
//
// Status codes: Status::NoInput no file or empty text;
// Status::NotAPropertyList no "plist" root, or a root without exactly one
// value; Status::BadKey a key without text or without a value; otherwise
// the QXmlStreamReader::Error of the failure (a malformed document, a
// refused entity, a limit). The failures other than NoInput and
// NotAPropertyList are also reported through the error-report service.
// An instance is used by one thread at a time.

#include "core/Dictionary.h"
#include "core/ZNTObject.h"

#include <functional>

namespace ZNTCoreLib {

class ZNTXmlPlistParser : public ZNTObject {
public:
    // Its own statuses (frozen: the settings' readers tell them apart).
    enum class Status : qint64 {
        NoInput = -50,            // no file, or an empty text
        NotAPropertyList = 1000,  // no "plist" root holding one value
        BadKey = -108,            // a key without text or without a value
    };
    static constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;
    static constexpr int kMaxDepth = 512;

    ZNTXmlPlistParser();                                   // empty dictionary root, version "1.0"
    // Reads the file; while the settings writer has a write of it pending,
    // gives what the file will hold (see SettingsWriter).
    explicit ZNTXmlPlistParser(const FolderItem& file);
    // Reads the file as it is on disk, whatever is pending.
    static ZNTXmlPlistParser fromStoredFile(const FolderItem& file);
    explicit ZNTXmlPlistParser(const QString& text);       // reads the text
    static ZNTXmlPlistParser fromBytes(const QByteArray& bytes); // reads encoded bytes

    bool isValid() const override;                         // holds a root value
    QString version() const { return mVersion; }

    // The root value, shared (a Dictionary root is the same dictionary).
    QVariant data() const { return mData; }
    // Replaces the root with a dictionary, an array, a text, a number, a
    // boolean, a date or a byte block; any other value (none included) is ignored.
    void setData(const QVariant& value);

    // Writes the document back to the file it was read from. False when there
    // is no root, no such file, or the save fails.
    bool write() const;
    // Writes to file, or beside it with ".plist" appended when its name does
    // not contain ".plist". Saved through the one writer (zntSaveFile): a
    // failed save leaves the old file, and its words go to error when given.
    bool write(const FolderItem& file, QString* error = nullptr) const;
    // The document as text, in the form write() saves.
    QString toString() const;
    QByteArray toBytes() const;                            // UTF-8
    // The document of a dictionary root holding rest's entries and, under
    // listKey, the list of count items that itemAt gives one at a time,
    // as UTF-8 handed to sink a piece at a time: a list of a hundred
    // thousand entries never stands whole, as values or as text. False
    // when sink refuses a piece.
    static bool streamDictionaryWithList(const Dictionary& rest, const QString& listKey, qsizetype count,
                                         const std::function<QVariant(qsizetype)>& itemAt,
                                         const std::function<bool(const QByteArray&)>& sink);

    // The file a write() goes to for file (the ".plist" rule).
    static FolderItem targetFileFor(const FolderItem& file);

    // Whether value is of a kind the root accepts.
    static bool isWritableRoot(const QVariant& value);

    // The bytes read by QXmlStreamReader alone, as every document was
    // before the plain shape got its own reader: for tests that hold the
    // two readings side by side.
    static ZNTXmlPlistParser testOnlyStreamRead(const QByteArray& bytes);

private:
    struct Unread {};
    explicit ZNTXmlPlistParser(Unread) {}
    void p_readFile(const FolderItem& file);
    void p_parse(const QByteArray& bytes);
    void p_streamParse(const QByteArray& bytes);

    QVariant mData;
    QString mVersion;
    FolderItem mSourceFile;
};

} // namespace ZNTCoreLib
