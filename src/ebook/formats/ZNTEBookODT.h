#pragma once
// ZNTEBookODT: the record of OpenDocument text packages ("odt" only; a flat
// "fodt" is refused). Loading reads the package through ZNTODTConsumer on
// the record's own extractor: MIME type, the Dublin Core of meta.xml, the
// first meta:document-statistic element (pages, words, paragraphs,
// characters, images; a missing attribute gives 0), the cover and the
// picture entries. The image count written in meta.xml and the number of
// picture entries are independent.
//
// People and keywords: dc:creator is whoever changed the document last, so
// the authors are meta:initial-creator's when it names any (dc:creator's
// otherwise), a field of several split as FormatRecords::authorsFromField
// says ("A; B", "A & B"); each meta:keyword is split at its commas and
// semicolons into the keywords.

#include "ebook/metadata/ZNTMetadataElement.h"
#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class ZNTEBookODT : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookODT"}; // its name in the format table
    ZNTEBookODT();                 // empty: its format entry and type label

    qint64 wordsCount() const;
    void setWordsCount(qint64 count);
    qint64 paragraphsCount() const;
    void setParagraphsCount(qint64 count);
    qint64 charactersCount() const;
    void setCharactersCount(qint64 count);
    qint64 imagesCount() const;
    void setImagesCount(qint64 count);

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookODT>(*this); }

private:
    void pp_readPeople(const ZNTMetadataLib::ZNTMetadataElementList& elements);
};

} // namespace ZNTEBookLib
