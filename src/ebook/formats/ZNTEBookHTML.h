#pragma once
// ZNTEBookHTML: the record of an HTML book, one HTML file or a folder of
// pages with their pictures and perhaps an OPF package. Loading lists the
// book through ZNTHTMLBookConsumer on the record's own extractor: MIME type,
// page count, image entries, the package's Dublin Core, series, index,
// notes and keywords, and image 1 as cover. Its format entry is "html"
// whatever the source's name.

#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class ZNTEBookHTML : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookHTML"}; // its name in the format table
    ZNTEBookHTML();                 // empty: its format entry and type label

    // An HTML book: a file whose extension the format table gives this
    // class ("html", "htm", letter case ignored), or a folder that holds an
    // HTML book and no book of another format (isHtmlBookFolder). False for
    // none.
    static bool isEBookHTML(const FolderItem& item);

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookHTML>(*this); }
};

} // namespace ZNTEBookLib
