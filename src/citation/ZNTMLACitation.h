#pragma once
// ZNTMLACitation: the MLA reference style. Chooses a reference builder by
// the publication type code (letter case ignored) and fills the variant's
// template with the book's data; a code without a builder gives the empty
// text.
//
//   code                                    builder
//   confpaper                               conference paper
//   confproceeds                            conference proceedings
//   jrnalart                                journal article
//   monogrph, manl, anthlgy, comic          book
//   monogrphchp                             chapter in a book
//   newspprart                              newspaper article
//   mzineart                                magazine article
//   webpage                                 web page
//
// Author list: the first author family name first ("Kessler, Anna M."), a
// second one as written ("Kessler, Anna, and Tomas Brandt"); three or more,
// or more than the style's maximum, give the first and ", et al.". Where a
// builder meets a data fragment (several placeholders written as one piece
// of the template) it replaces the whole fragment by the parts the book has,
// joined with ", ", or removes it when the book has none. Dates: "5 March
// 2019", "March 2019" or "2019", as precise as the book's date.
//
// Made by the style registry like every style; keeps no state between calls
// and changes neither the book nor itself. One thread at a time; nothing is
// reported.

#include "citation/ReferenceText.h"
#include "citation/ZNTCitationWithRules.h"
#include "ebook/record/PublicationDate.h"

#include <optional>

namespace ZNTCitationLib {

class ZNTMLACitation : public ZNTCitationWithRules {
public:
    ZNTMLACitation();

private:
    static const StyleRules& pp_rules();

    QString pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForNewspaperArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfProceeds(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;

    // Authors and the capitalised title, the first two steps of most builders.
    void p_fillAuthorsAndTitle(const ZNTEBookLib::ZNTEBook& book, ReferenceText& reference) const;
    // The edition, volume, publisher and year parts of books and chapters.
    static QStringList p_bookParts(const ZNTEBookLib::ZNTEBook& book);
};

} // namespace ZNTCitationLib
