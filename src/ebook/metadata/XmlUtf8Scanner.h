#pragma once
// XmlUtf8Scanner: reads the plain XML that web services answer with
// straight from its UTF-8 bytes into an XmlTreeBuilder, without
// QXmlStreamReader's per-character work. The shape it reads: a declaration
// (version 1.0, UTF-8) or none, comments, elements whose names are ASCII,
// attributes, character data with the predefined and numeric references,
// and CDATA sections; line ends and attribute values normalised as XML
// says.
//
// Anything else, and anything not well formed, it declines (read() gives
// nullptr) and leaves to QXmlStreamReader, which reads every document and
// says what is wrong: a document type, a processing instruction, another
// encoding, a name in other letters, a name the tree refuses, nesting at
// the depth limit. What it does read becomes the tree QXmlStreamReader's
// reading makes; the XML tests and the XML fuzz target hold the two
// readings side by side.
//
// One scanner per document; the bytes must outlive it.

#include "ebook/metadata/XmlTreeBuilder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVarLengthArray>
#include <vector>

namespace ZNTMetadataLib {

class XmlUtf8Scanner {
public:
    explicit XmlUtf8Scanner(const QByteArray& bytes);

    // The document, or nullptr when it is left to QXmlStreamReader.
    XmlNodeRef read();

private:
    enum class Run { Text, AttributeValue, Comment, CData };

    bool p_declaration();
    bool p_misc();
    bool p_startTag();
    bool p_endTag();
    bool p_comment();
    bool p_cdata();
    bool p_enclosed(qsizetype opening, QByteArrayView closing, QByteArrayView after, Run run, QString* text);
    bool p_text();
    const char* p_nameEnd(const char* at) const;
    bool p_skipSpace();
    bool p_decode(const char* from, const char* to, Run run, QString* out) const;
    QString p_interned(const char* at, qsizetype size);

    struct Interned {
        const char* at = nullptr; // into the bytes read
        qsizetype size = 0;
        size_t hash = 0;
        QString text;
    };
    struct OpenName {
        const char* at;
        qsizetype size;
    };

    const char* mAt;
    const char* const mEnd;
    XmlTreeBuilder mBuilder;
    QVarLengthArray<OpenName, 32> mOpenNames;
    // Names, layout spacing and short values repeat: each spelling is made
    // once per document and shared (open addressing, at most half full).
    std::vector<Interned> mInterned;
    qsizetype mInternedCount = 0;
};

} // namespace ZNTMetadataLib
