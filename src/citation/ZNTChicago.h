#pragma once
// ZNTChicago: the Chicago reference style (bibliography entries). Chooses a
// reference builder by the publication type code (letter case ignored) and
// fills the variant's template with the book's data; a code without a
// builder gives the empty text.
//
//   code                                    builder
//   jrnalart, confpaper                     journal article
//   monogrph, manl, anthlgy, comic          book
//   monogrphchp                             chapter in a book
//   mzineart                                magazine article
//   thesis, phdthesis                       thesis
//   webpage                                 web page
//   manscrpt                                manuscript
//
// Author list: only the first author family name first ("Quint, Mara,
// Tobias Lenk, and Ida Sorel"); a one-word name stays as it is. A list
// longer than the style's maximum is cut to its first seven names, or to the
// maximum when that is smaller, and ends in " et al.". Dates: "2018", "March
// 2018" or "March 5, 2018", as precise as the book's date asks and allows.
// Titles: every word capitalised. A missing value removes its fragment with
// its separators, or is written "n.d." where the style names a filler.
//
// Made by the style registry like every style; keeps no state between calls
// and changes neither the book nor itself. One thread at a time; nothing is
// reported.

#include "citation/ReferenceText.h"
#include "citation/ZNTCitationWithRules.h"
#include "ebook/record/PublicationDate.h"

#include <optional>

namespace ZNTCitationLib {

class ZNTChicago : public ZNTCitationWithRules {
public:
    ZNTChicago();

private:
    static const StyleRules& pp_rules();

    QString pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForMzineArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForManuscript(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForThesis(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;

    // The opening every builder shares: the authors (cut at max), then the
    // title with every word capitalised.
    void p_fillAuthorsAndTitle(const ZNTEBookLib::ZNTEBook& book, ReferenceText& reference, qint64 max) const;
    // The closing the book, chapter and manuscript builders share: the year,
    // or its fragment removed with the separator before it.
    static void p_fillYear(const ZNTEBookLib::ZNTEBook& book, ReferenceText& reference);
};

} // namespace ZNTCitationLib
