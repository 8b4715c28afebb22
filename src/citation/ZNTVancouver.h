#pragma once
// ZNTVancouver: the Vancouver (numbered, NLM) reference style. Chooses a
// reference builder by the publication type code (letter case ignored) and
// fills the variant's template with the book's data; a code without a
// builder gives the empty text.
//
//   code                                    builder
//   jrnalart                                journal article
//   confpaper                               conference paper
//   confproceeds                            conference proceedings
//   monogrph, manl, anthlgy, comic          book
//   monogrphchp                             chapter in a book
//   newspprart                              newspaper article
//   techrprt                                technical report
//   thesis, phdthesis                       thesis
//   webpage                                 web page
//   blgpst                                  blog post
//
// Author list: family name and initials run together ("Tolkien JRR"), a
// one-word name alone ("Plato"), joined by the style's connection (", ");
// beyond the style's maximum the first names up to it and ", et al.". Dates:
// "2018", "2018 Mar" or "2018 Mar 5", as precise as the book's date asks
// and allows. Titles: only the first word capitalised. Web pages and blog
// posts are "cited" on the day of citing (citingDate()); the book record
// keeps no update date, so a web page has no "updated" part, and no editors,
// so a conference paper has no editors part. A missing value removes its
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

class ZNTVancouver : public ZNTCitationWithRules {
public:
    ZNTVancouver();

private:
    static const StyleRules& pp_rules();

    QString pp_citationForJournalPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBookChapter(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForBook(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForNewspaperArt(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfPaper(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForConfProceeds(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForWebPage(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForDissertations(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                        const QString& kind) const;
    QString pp_citationForBlogPost(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;
    QString pp_citationForTechReport(const ZNTEBookLib::ZNTEBook& book, const QString& templateText) const;

    // The opening every builder shares: the authors (cut at max, none for no
    // cut), then the title with its first word capitalised.
    void p_fillAuthorsAndTitle(const ZNTEBookLib::ZNTEBook& book, ReferenceText& reference, qint64 max,
                               std::initializer_list<QString> noAuthors) const;
};

} // namespace ZNTCitationLib
