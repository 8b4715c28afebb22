#pragma once
// ZNTCitationWithRules: a citation style whose differences from the other
// styles, beyond its templates, are a table (StyleRules): which builder
// each publication type code gets, how author lists and dates are written.
// It dispatches by the table (letter case of codes ignored; the first row
// that lists the code wins; a code no row lists gives the empty text) and
// offers the builders the author list and the date text of its rules. A
// concrete style gives its table to the constructor and keeps only the
// builders that are really its own.
//
// The table is static data of the concrete style and outlives it. Keeps no
// state between calls; one thread at a time; nothing is reported.

#include "citation/StyleRules.h"
#include "citation/ZNTCitation.h"

#include <QList>

namespace ZNTCitationLib {

class ZNTCitationWithRules;

// One row of a style's dispatch: the type codes joined by "," and the
// builder they reach, a member of the concrete style given as a member of
// this base (ZNTCitationWithRules::row makes rows). A builder that serves
// several kinds of work with one layout takes the kind's word from its row.
struct BuilderRow {
    using Builder = QString (ZNTCitationWithRules::*)(const ZNTEBookLib::ZNTEBook& book,
                                                        const QString& templateText) const;
    using KindBuilder = QString (ZNTCitationWithRules::*)(const ZNTEBookLib::ZNTEBook& book,
                                                            const QString& templateText, const QString& kind) const;
    QLatin1String codes;
    Builder build = nullptr;
    KindBuilder buildKind = nullptr; // used instead of build when set
    QLatin1String kind;
};

struct StyleRules {
    QList<BuilderRow> builders;
    NameListRule names;
    DateForm dates;
};

class ZNTCitationWithRules : public ZNTCitation {
protected:
    explicit ZNTCitationWithRules(const StyleRules& rules) : mRules(rules) {}

    // A row of the dispatch table: codes joined by ",", and a builder of
    // the concrete style (with the word for the kind it builds).
    template <class Style>
    static BuilderRow row(const char* codes,
                          QString (Style::*build)(const ZNTEBookLib::ZNTEBook&, const QString&) const)
    {
        return BuilderRow{QLatin1String(codes), static_cast<BuilderRow::Builder>(build), nullptr, QLatin1String()};
    }
    template <class Style>
    static BuilderRow row(const char* codes,
                          QString (Style::*build)(const ZNTEBookLib::ZNTEBook&, const QString&, const QString&) const,
                          const char* kind)
    {
        return BuilderRow{QLatin1String(codes), nullptr, static_cast<BuilderRow::KindBuilder>(build),
                          QLatin1String(kind)};
    }

    QString p_createReferenceWithBookAndStyle(const ZNTEBookLib::ZNTEBook& book, const QString& templateText,
                                              const QString& typeCode) const override;

    // The author list of names by the rules, cut at max (0 or below: only
    // the rules' own cut applies), with the style's connection word.
    QString pp_joinAuthors(const QStringList& names, qint64 max) const;
    // The book's authors (authorNames) so joined.
    QString p_authorsOf(const ZNTEBookLib::ZNTEBook& book, qint64 max) const;
    // date by the rules' date form (dateText).
    QString pp_dateToCitationString(const std::optional<ZNTEBookLib::PublicationDate>& date, bool month,
                                    bool day) const;

private:
    const StyleRules& mRules;
};

} // namespace ZNTCitationLib
