#pragma once
// ZNTAPACitation: the APA reference style. Chooses a reference builder by
// the publication type code (letter case ignored) and fills the variant's
// template with the book's data; a code without a builder gives the empty
// text.
//
//   code                                    builder
//   confpaper, confposter                   conference paper or poster
//   jrnalart                                journal article
//   monogrph, manl, anthlgy, comic          book
//   monogrphchp                             chapter in a book
//   newspprart                              newspaper article
//   mzineart                                magazine article
//   techrprt                                technical report
//   thesis, phdthesis                       thesis
//   webpage                                 web page
//   blgpst                                  blog post
//
// Author list: family name and initials ("Quint, M."), the last after ", "
// and the style's connection word ("Quint, M., & Lenk, T."); beyond the
// style's maximum the first names up to one less than it, ", . . . " and the
// last name. Dates: year first with the month in full ("2019", "2019,
// March", "2019, March 5"), as precise as the book's date; a book without a
// date gets "n.d.".
//
// Made by the style registry like every style; keeps no state between calls
// and changes neither the book nor itself. One thread at a time; nothing is
// reported.

#include "citation/ReferenceText.h"
#include "citation/ZNTCitationWithRules.h"
#include "ebook/record/PublicationDate.h"

#include <optional>

namespace ZNTCitationLib {

class ZNTAPACitation : public ZNTCitationWithRules {
public:
    ZNTAPACitation();

private:
    static const StyleRules& pp_rules();

    QString pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfPoster(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForNewspaperArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForTechReport(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForThesis(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForPHDThesis(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBlogPost(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;

    // The first steps of most builders: authors (cut at max, none for no
    // cut), then the year or date unit and the title in the order given.
    void p_fillAuthors(const ZNTEBookLib::ZNTEBook& book, ReferenceText& reference, qint64 max,
                       bool noAuthorComma = false) const;
    QString p_conferenceReference(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString p_onlineReference(const ZNTEBookLib::ZNTEBook& book, const QString& templateText, bool webPage) const;
};

} // namespace ZNTCitationLib
