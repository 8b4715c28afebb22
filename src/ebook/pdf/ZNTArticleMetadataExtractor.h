#pragma once
// ZNTArticleMetadataExtractor: finds an article's title, authors, source,
// abstract, keywords, DOI and other identifiers in the styled text of one
// of its pages. Only the runs' texts and styles count: the title is the run
// in the largest type, the authors the runs that follow it in one style,
// and the section headings ("abstract", "keywords" and their kin) bound the
// author block and the abstract. Every match is a plain search that ignores
// letter case; text positions count from 1.
//
// What is kept of the page: the runs before the line of the introduction
// heading when one is found after an abstract or keywords heading (a run
// that reaches over that line is cut there), else every run; of those, the
// runs printed in black or nearly (each colour component below 50).
//
// Status: 0 after an analysis, -50 when the page keeps no run. Each
// analysis starts afresh (results, identifiers and status). Runs on the
// caller's thread and shares nothing.

#include "core/Pair.h"
#include "core/StyleRun.h"
#include "core/ZNTObject.h"

#include <QList>
#include <QString>

class ZNTArticleMetadataExtractor : public ZNTCoreLib::ZNTObject {
public:
    ZNTArticleMetadataExtractor();
    ZNTArticleMetadataExtractor(const StyledText& text, bool identifiersOnly);

    void defaultStatus() override;
    void analyze(const StyledText& text, bool identifiersOnly);

    QString authors() const { return mAuthorsFound; }  // as the page separates them, joined by ", "
    QString title() const { return mTitleFound; }
    QString source() const { return mSourceFound; }
    QString keywords() const { return mKeywordsFound; }
    QString synopsis() const { return mSynopsisFound; }
    QString doi() const { return mDOIFound; }           // lower case
    // (type, value) pairs, type "issn", "isbn" or "url", in page order; the
    // list itself, so a caller's change reaches the extractor.
    QList<Pair>& otherIdentifiers() { return mmIdentifiers; }

private:
    struct RunAt {
        StyleRun run;
        qsizetype index = 0;
    };

    void p_runAnalysis(const StyledText& text, bool identifiersOnly);
    StyledText p_preprocessStyles(const StyledText& text);
    void p_indexOfMaxAndMin(const StyledText& text);
    qsizetype p_indexOfFirstAuthorsLine(const StyledText& text) const;
    void pp_searchIdentifiers(const QString& plainText);
    void p_extractAbstractAndKeywords(const StyledText& text, qsizetype first);

    QString mTitleFound;
    QString mAuthorsFound;
    QString mKeywordsFound;
    QString mSynopsisFound;
    QString mSourceFound;
    qsizetype mTmpSkippedStylesCount = 0;
    QString mTmpKeyAbstract;                            // as written on the page
    QString mTmpKeyKeywords;
    RunAt mTmpMinStyleInfo;
    RunAt mTmpMaxStyleInfo;
    QString mDOIFound;
    QList<Pair> mmIdentifiers;
};
