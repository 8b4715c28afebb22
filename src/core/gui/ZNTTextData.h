#pragma once
// ZNTTextData: a piece of rich text stored as one text, either an RTF
// document or plain text, kept exactly as it was given. It converts itself
// to HTML, plain text and RTF, joins with another value, fills a text
// document (what a text area shows) and serialises itself to a dictionary.
// Two values are equal when their stored texts are (by MD5 digest).
//
// Rules that always hold:
//  1. mIsRTF and mTextHash describe mRawData: they change only together with
//     it, through setText() or the construction from a document.
//  2. mIsRTF is true exactly when mRawData opens with "{\rtf" (case ignored).
//  3. mTextHash is empty only in a value that was never given a text.
//
// Failures: conversions never report; an empty value, or stored RTF that
// cannot be read, converts to empty text (and to no document). Nothing here
// throws or sets a status.
//
// Threads: a value is used by one thread at a time. The shared conversions
// (textToHTML, textToPlainText, textToRTF, htmlTextToPlainText) touch no
// shared state and no document: any thread. The document operations work on
// documents that the caller owns; a document shown on screen belongs to the
// event-loop thread. A text area (QTextEdit) is reached through its
// document(); the widget side is left to the user-interface layer.

#include "core/StyleRun.h"
#include "core/ZNTObject.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QTextDocument;

class ZNTTextData : public ZNTCoreLib::ZNTObject {
public:
    using ZNTObject::deserialize;
    using ZNTObject::serialize;

    ZNTTextData() = default;                         // empty text, not RTF, no digest
    // The whole text file: an RTF file read as bytes (RtfReader::textFromBytes,
    // so its 8-bit text keeps the code page it declares), any other through
    // zntLoadText.
    explicit ZNTTextData(const FolderItem& file);
    explicit ZNTTextData(const QString& text);
    // The document's content as RTF. No document, or an empty one: an empty
    // plain value (which, unlike ZNTTextData(), has the empty text's digest).
    explicit ZNTTextData(const QTextDocument* document);
    ZNTTextData(const ZNTTextData&) = default;
    ZNTTextData& operator=(const ZNTTextData&) = default;

    // The stored text, RTF or plain, as it was set.
    QString text() const { return mRawData; }
    // Setting the same text again changes nothing; another text recomputes
    // the RTF flag and the digest.
    void setText(const QString& text);
    QString toString() const { return mRawData; }
    bool isRTF() const { return mIsRTF; }
    bool isValid() const override;                   // the stored text is not empty

    // A new document holding the value: RTF as formatted text, plain text
    // as it is. The caller owns it; nullptr when the RTF cannot be read.
    std::unique_ptr<QTextDocument> toTextDocument() const;
    // Puts the value into a document. With styled (the area shows formatted
    // text) and an RTF value, the document's whole content is replaced by
    // the formatted text, whatever append says. Otherwise the stored text,
    // RTF source included, replaces the content or, with append, goes after
    // it. Nothing happens for an empty value or no document.
    void addToTextDocument(QTextDocument* document, bool styled, bool append) const;

    // HTML paragraphs (an aligned one with its text-align style) with one span per styled run; text and attribute
    // values are escaped. Empty for an empty value.
    QString toHTML() const;
    QString toPlainText() const;                     // a plain value: its own text
    QString toRTF() const;                           // an RTF value: its own text
    // This value followed by other, as one RTF document (even when both are
    // plain text). Two empty values give an empty, plain value.
    ZNTTextData operator+(const ZNTTextData& other) const;

    static QString textToHTML(const QString& text);
    static QString textToPlainText(const QString& text);
    static QString textToRTF(const QString& text);
    // Every tag ("<" and ">" around anything but angle brackets) removed, in
    // one pass, then the character references decoded (htmlEntitiesDecoded);
    // line ends and blanks stay.
    static QString htmlTextToPlainText(const QString& text);
    // A text that is HTML markup (it holds a tag of the elements that
    // describe text: p, div, span, font, br, b, i, em, lists, headings...)
    // as RTF, its formats kept as far as htmlSanitized() lets them stand;
    // none for any other text, RTF included, and for markup without text.
    // Builds a document of its own: any thread.
    static std::optional<QString> markupToRTF(const QString& text);

    // "rawdata": the stored text (UTF-8) in Base64, in lines of 76 characters.
    Dictionary serialize() const override;
    // No dictionary: nothing changes. Otherwise the text under "rawdata",
    // empty when missing.
    void deserialize(const Dictionary& data) override;

    static QString testOnlyStyleRunToHTML(const StyleRun& run) { return p_StyleRunToHTML(run); }

protected:
    bool p_checkForEquality(const ZNTObject& other) const override;

private:
    // The content as runs: RTF read, plain text as one unstyled run;
    // nullopt when the RTF cannot be read.
    std::optional<StyledText> p_runs() const;
    static QString p_runsToHTML(const StyledText& runs);
    // One run as a span whose style gives its format; an unstyled run is
    // its escaped text alone. The run's text holds no paragraph end.
    static QString p_StyleRunToHTML(const StyleRun& run);

    QString mRawData;
    bool mIsRTF = false;
    QByteArray mTextHash;  // MD5 of mRawData in UTF-8, 16 bytes
};
