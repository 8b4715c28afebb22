#pragma once
// ZNTHarvard: the Harvard (author-date) reference style. Chooses a reference
// builder by the publication type code (letter case ignored) and fills the
// variant's template with the book's data; a code without a builder gives
// the empty text.
//
//   code                                    builder
//   jrnalart                                journal article
//   confpaper                               conference paper
//   confproceeds                            conference proceedings
//   monogrph, manl, anthlgy, comic          book
//   monogrphchp                             chapter in a book
//   newspprart                              newspaper article
//   mzineart                                magazine article
//   thesis, phdthesis                       thesis
//   webpage                                 web page
//
// Author list: family name and initials run together ("Quint, ML"), the
// last after the style's connection word ("Quint, M and Lenk, T"); beyond
// the style's maximum the first names up to it and " et al.". The year
// follows the authors ("n.d." without a date). Dates in the text: "5 March"
// or "March". Titles: only the first word capitalised. A web page is
// "viewed" on the day of citing (citingDate()). Editors are never known to
// the book record, so the editors fragment goes. A missing value removes its
// fragment with its separators, or is written "n.d." where the style names a
// filler.
//
// Made by the style registry like every style; keeps no state between calls
// and changes neither the book nor itself. One thread at a time; nothing is
// reported.

#include "citation/ReferenceText.h"
#include "citation/ZNTCitationWithRules.h"
#include "ebook/record/PublicationDate.h"

#include <optional>

namespace ZNTCitationLib {

class ZNTHarvard : public ZNTCitationWithRules {
public:
    ZNTHarvard();

private:
    static const StyleRules& pp_rules();

    QString pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForNewspaperArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfProceeds(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForDissertations(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                        const QString& kind) const;

    // The opening every builder shares: authors, title, year.
    void p_fillOpening(const ZNTEBookLib::ZNTEBook& book, ReferenceText& reference) const;
    // The steps the two conference builders share after the editors: name,
    // date, place, publisher, no place of publication.
    static void p_fillConference(const ZNTEBookLib::ZNTEBook& book, const Dictionary& fields,
                                 ReferenceText& reference);
};

} // namespace ZNTCitationLib
