#pragma once
// ZNTIEEECitation: the IEEE reference style. Chooses a reference builder by
// the publication type code (letter case ignored) and fills the variant's
// template with the book's data; a code without a builder gives the empty
// text.
//
//   code                                    builder
//   confpaper                               conference paper
//   confproceeds                            conference proceedings
//   jrnalart                                journal paper
//   monogrph, manl, anthlgy, comic          book
//   monogrphchp                             book chapter
//   newspprart, mzineart                    magazine or newspaper article
//   techrprt                                technical report
//   thesis, phdthesis                       thesis
//   webpage                                 web page
//
// Author list: initials and family name ("M. Quint"); two authors joined by
// the style's connection word ("M. Quint and T. Lenk"), three or more as
// "A, B, and C"; beyond the style's maximum the first author and "et al.".
// Dates: "2019", "Mar. 2019" or "Mar. 5, 2019", as precise as the book's
// date; a book without a date loses its date fragment.
//
// Made by the style registry like every style; keeps no state between calls
// and changes neither the book nor itself. One thread at a time; nothing is
// reported.

#include "citation/ReferenceText.h"
#include "citation/ZNTCitationWithRules.h"
#include "ebook/record/PublicationDate.h"

#include <optional>

namespace ZNTCitationLib {

class ZNTIEEECitation : public ZNTCitationWithRules {
public:
    ZNTIEEECitation();

private:
    static const StyleRules& pp_rules();

    QString pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForTechReport(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForThesis(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfProceeds(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;

    // The steps that the book and chapter builders share after their own.
    void p_fillEditionVolumePublisher(const ZNTEBookLib::ZNTEBook& book, ReferenceText& reference) const;
    // The steps that the two conference builders share; withPages for papers.
    QString p_conferenceReference(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                  bool withPages) const;
};

} // namespace ZNTCitationLib
