/*
 * Reads an article's bibliographic data off a page by type size, style and section headings. The
 * identifier search runs first, over the whole text, and is all that happens when only identifiers
 * are wanted. The later steps depend on their order: p_preprocessStyles() trims the runs and
 * records the headings, p_indexOfMaxAndMin() uses those headings to pick title and source, and
 * p_indexOfFirstAuthorsLine() uses the sizes stored there. The author loop then stops at a
 * heading, and p_extractAbstractAndKeywords() works on what follows the last author run.
 */
#include "ebook/pdf/ZNTArticleMetadataExtractor.h"

#include "core/StyleComparison.h"
#include "ebook/metadata/DoiCheck.h"

namespace {

// Section headings, each list in search order.
const char* const kAbstractWords[] = {"abstract", "summary"};
const char* const kKeywordsWords[] = {"keywords", "key words", "index terms", "ocis codes"};
const QLatin1String kIntroduction("introduction");

// Identifier keywords, in the order that decides: the DOI resolver's hosts
// (the longer, older one first), then the DOI words, the two numbers and
// the web schemes. "digital object identifier" holds blanks and so never
// matches a single word; it is kept as the list has it.
struct IdentifierKeyword {
    const char* word;
    enum Kind { Doi, Number, Web } kind;
};
const IdentifierKeyword kIdentifierKeywords[] = {
    {"dx.doi.org", IdentifierKeyword::Doi},  {"doi.org", IdentifierKeyword::Doi},
    {"doi", IdentifierKeyword::Doi},         {"digital object identifier", IdentifierKeyword::Doi},
    {"issn", IdentifierKeyword::Number},     {"isbn", IdentifierKeyword::Number},
    {"http://", IdentifierKeyword::Web},     {"https://", IdentifierKeyword::Web},
};

// Signs that may stand between a heading and its text.
const QLatin1String kSeparators(": . ; * | - / ? ^");

float sizeOf(const StyleRun& run)
{
    return float(run.size);
}

bool isDark(const StyleRun& run)
{
    return ((run.textColor >> 16) & 0xFF) < 50 && ((run.textColor >> 8) & 0xFF) < 50 && (run.textColor & 0xFF) < 50;
}

bool startsWithDigit(const QString& text)
{
    return !text.isEmpty() && text.at(0).isDigit();
}

bool holdsHeading(const QString& text, const QString& heading)
{
    // Qt finds an empty string in every text, so without the first test a heading that was not
    // found would match any run.
    return !heading.isEmpty() && text.contains(heading, Qt::CaseInsensitive);
}

// Removes "and" where it stands as a word of its own; the blanks stay.
QString withoutWordAnd(QString text)
{
    qsizetype from = 0;
    while (true) {
        // A letter on either side means part of a longer word, so "Anderson" and "Brand" stay.
        // Each round moves past a kept match or shortens the text, so the loop ends.
        const qsizetype at = text.indexOf(QLatin1String("and"), from, Qt::CaseInsensitive);
        if (at < 0)
            return text;
        const bool letterBefore = at > 0 && text.at(at - 1).isLetter();
        const bool letterAfter = at + 3 < text.size() && text.at(at + 3).isLetter();
        if (letterBefore || letterAfter) {
            from = at + 1;
        } else {
            text.remove(at, 3);
            from = at;
        }
    }
}

QString firstCharacterDropped(const QString& text)
{
    // The list holds blanks, so a leading blank counts as a sign too. Only one sign goes: ":- We
    // test" gives "- We test". Text that begins otherwise comes back untrimmed.
    if (!text.isEmpty() && kSeparators.contains(text.at(0)))
        return text.mid(1).trimmed();
    return text;
}

} // namespace

ZNTArticleMetadataExtractor::ZNTArticleMetadataExtractor() = default;

ZNTArticleMetadataExtractor::ZNTArticleMetadataExtractor(const StyledText& text, bool identifiersOnly)
{
    analyze(text, identifiersOnly);
}

void ZNTArticleMetadataExtractor::defaultStatus()
{
    ZNTObject::defaultStatus();
    mTitleFound.clear();
    mSynopsisFound.clear();
    mAuthorsFound.clear();
    mKeywordsFound.clear();
    mSourceFound.clear();
    mDOIFound.clear();
    mTmpKeyAbstract.clear();
    mTmpKeyKeywords.clear();
    mTmpSkippedStylesCount = 0;
    mTmpMinStyleInfo = {};
    mTmpMaxStyleInfo = {};
}

void ZNTArticleMetadataExtractor::analyze(const StyledText& text, bool identifiersOnly)
{
    defaultStatus();
    // defaultStatus() leaves this list alone; without clearing it here a second analysis would add
    // to the first one's pairs.
    mmIdentifiers.clear();
    p_runAnalysis(text, identifiersOnly);
}

void ZNTArticleMetadataExtractor::p_runAnalysis(const StyledText& page, bool identifiersOnly)
{
    QString plain;
    for (const StyleRun& run : page)
        plain += run.text;
    // Takes the full text, before light runs and the introduction are dropped, so an identifier in
    // grey print still counts.
    pp_searchIdentifiers(plain);
    if (identifiersOnly)
        return;

    const StyledText runs = p_preprocessStyles(page);
    if (runs.isEmpty()) {
        libraryError = -50;
        return;
    }
    if (runs.size() == 1) {
        mTitleFound = runs.first().text;
        return;
    }
    p_indexOfMaxAndMin(runs);
    const qsizetype titleAt = mTmpMaxStyleInfo.index;
    const qsizetype b = p_indexOfFirstAuthorsLine(runs);

    QStringList names;
    const auto add = [&names](const QString& text) { names.append(text.trimmed().remove(QChar(0x00B7))); };
    if (b != titleAt)
        add(runs.at(b).text);
    StyleRun reference = runs.at(b);
    qsizetype lastCollected = b;
    // Runs in another style, such as raised footnote marks, are passed over and do not end the
    // block; only a heading or the last run does. The reference moves to each collected run, so
    // styles are compared with the latest one taken.
    for (qsizetype i = b + 1; i < runs.size(); ++i) {
        const QString& text = runs.at(i).text;
        if (holdsHeading(text, mTmpKeyKeywords) || holdsHeading(text, mTmpKeyAbstract))
            break;
        if (ZNTCoreLib::zntEqualStyle(runs.at(i), reference)) {
            add(text);
            reference = runs.at(i);
            lastCollected = i;
        }
    }
    for (QString& name : names)
        name = withoutWordAnd(name.remove(QLatin1Char('*')));
    // A name that brings its own comma would double it: "Smith," and "Jones" join to "Smith,,
    // Jones", which becomes "Smith, Jones".
    mAuthorsFound = names.join(QLatin1String(", ")).replace(QLatin1String(",,"), QLatin1String(","));

    // With neither heading found, the helper would take all the remaining text for the abstract.
    if (!mTmpKeyAbstract.isEmpty() || !mTmpKeyKeywords.isEmpty())
        p_extractAbstractAndKeywords(runs, lastCollected + 1);
}

StyledText ZNTArticleMetadataExtractor::p_preprocessStyles(const StyledText& page)
{
    QString plain;
    for (const StyleRun& run : page)
        plain += run.text;

    // Headings, line by line; the introduction counts only after another heading.
    const QStringList lines = plain.split(QLatin1Char('\n'));
    qsizetype cut = -1; // where the introduction's line begins in the text
    qsizetype lineStart = 0;
    for (const QString& line : lines) {
        bool abstractHere = false;
        // Once a keywords heading is found, no later line is tried. Until then a later abstract
        // match replaces an earlier one, and a line holding both kinds counts only as an abstract
        // heading.
        if (mTmpKeyKeywords.isEmpty()) {
            for (const char* word : kAbstractWords) {
                const qsizetype at = line.indexOf(QLatin1String(word), 0, Qt::CaseInsensitive);
                if (at >= 0) {
                    mTmpKeyAbstract = line.mid(at, qsizetype(qstrlen(word)));
                    abstractHere = true;
                    break;
                }
            }
            if (!abstractHere) {
                for (const char* word : kKeywordsWords) {
                    const qsizetype at = line.indexOf(QLatin1String(word), 0, Qt::CaseInsensitive);
                    if (at >= 0) {
                        mTmpKeyKeywords = line.mid(at, qsizetype(qstrlen(word)));
                        break;
                    }
                }
            }
        }
        if (cut < 0 && (!mTmpKeyAbstract.isEmpty() || !mTmpKeyKeywords.isEmpty())
            && line.contains(kIntroduction, Qt::CaseInsensitive)) {
            cut = lineStart;
        }
        lineStart += line.size() + 1;
    }

    StyledText kept;
    qsizetype start = 0;
    for (const StyleRun& run : page) {
        if (cut >= 0 && start >= cut)
            break;
        StyleRun piece = run;
        // With the cut at 100, a run of 30 characters that starts at 90 keeps its first 10.
        if (cut >= 0 && start + run.text.size() > cut)
            piece.text = run.text.left(cut - start);
        // Adds the uncut length, and for light runs as well, because cut was counted in the text
        // of all runs.
        start += run.text.size();
        if (isDark(piece))
            kept.append(piece);
    }
    mTmpSkippedStylesCount = page.size() - kept.size();
    return kept;
}

// Needs at least one run. Run 0 starts as both largest and smallest whatever its style, and the
// first of equal sizes wins. Later runs of one character are skipped, so a big initial among them
// cannot become the title. With plain runs of sizes 9, 18, 18, 8 the title is run 1, the smallest
// run 3 and the source run 0.
void ZNTArticleMetadataExtractor::p_indexOfMaxAndMin(const StyledText& runs)
{
    qsizetype max = 0, min = 0;
    bool headingSeen = false;
    for (qsizetype i = 1; i < runs.size(); ++i) {
        const StyleRun& run = runs.at(i);
        if (run.text.size() <= 1)
            continue;
        if (!headingSeen)
            headingSeen = holdsHeading(run.text, mTmpKeyAbstract) || holdsHeading(run.text, mTmpKeyKeywords);
        if (!headingSeen && sizeOf(run) > sizeOf(runs.at(max)) && !run.italic && !startsWithDigit(run.text))
            max = i;
        else if (sizeOf(run) < sizeOf(runs.at(min)))
            min = i;
    }
    mTmpMinStyleInfo = {runs.at(min), min};
    mTmpMaxStyleInfo = {runs.at(max), max};

    mTitleFound = runs.at(max).text.trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
    // True exactly when max has moved from 0. With sizes 9, 9, 7, 9, 18 only the first two runs
    // make the source, as the loop stops at the first other size.
    if (sizeOf(runs.at(0)) < sizeOf(runs.at(max))) {
        // The lines above the title in the first run's size.
        mSourceFound.clear();
        for (qsizetype i = 0; i < max && sizeOf(runs.at(i)) == sizeOf(runs.at(0)); ++i)
            mSourceFound += runs.at(i).text;
    } else {
        mSourceFound = runs.at(min).text.trimmed();
    }
}

// Largest and smallest are compared in whole points: 12.4 and 12.0 count as one size, and then no
// run is refused for its size. A run that begins with a digit is passed over in either case. If no
// run fits, the one after the title is returned, or the title's own index when it is the last.
qsizetype ZNTArticleMetadataExtractor::p_indexOfFirstAuthorsLine(const StyledText& runs) const
{
    const qsizetype titleAt = mTmpMaxStyleInfo.index;
    const qint64 largest = qint64(sizeOf(mTmpMaxStyleInfo.run));
    const qint64 smallest = qint64(sizeOf(mTmpMinStyleInfo.run));
    for (qsizetype n = titleAt + 1; n < runs.size(); ++n) {
        const bool sizeFits = largest == smallest || double(sizeOf(runs.at(n))) != double(smallest);
        if (sizeFits && !startsWithDigit(runs.at(n).text.trimmed()))
            return n;
    }
    return titleAt + 1 < runs.size() ? titleAt + 1 : titleAt;
}

void ZNTArticleMetadataExtractor::pp_searchIdentifiers(const QString& plainText)
{
    QString text = plainText;
    // Replaced as a pair first: two blanks would leave an empty word between them, and a "doi:" at
    // a line's end would then find no value.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar(0x2028), QLatin1Char(' '));
    const QStringList words = text.toLower().split(QLatin1Char(' '));

    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const IdentifierKeyword* keyword = nullptr;
        qsizetype at = -1;
        // The first table entry found anywhere in the word decides. Plain "doi" tried before
        // "doi.org" would leave "org/" in front of the number.
        for (const IdentifierKeyword& k : kIdentifierKeywords) {
            at = word.indexOf(QLatin1String(k.word));
            if (at >= 0) {
                keyword = &k;
                break;
            }
        }
        if (!keyword)
            continue;
        const qsizetype length = qsizetype(qstrlen(keyword->word));
        const bool web = keyword->kind == IdentifierKeyword::Web;
        // The sign after a keyword ("doi:", "doi.org/") is skipped; a scheme stays in the value.
        QString rest = word.mid(at + length + (web ? 0 : 1));
        QString value = web ? word.mid(at) : rest;
        // A keyword that ends its word takes the next one: "doi: 10.1000/1" yields "10.1000/1".
        // Advancing i uses that word up, so it is not searched itself.
        if (rest.isEmpty() && i + 1 < words.size()) {
            rest = words.at(++i);
            value = web ? value + rest : rest;
        }
        if (rest.isEmpty())
            continue;
        while (value.endsWith(QLatin1Char('.')) || value.endsWith(QLatin1Char(')')) || value.endsWith(QLatin1Char('(')))
            value.chop(1);
        switch (keyword->kind) {
        case IdentifierKeyword::Doi:
            // Later candidates are tried as long as doiCheck() has given only empty text; the
            // first non-empty result stays.
            if (mDOIFound.isEmpty())
                mDOIFound = ZNTMetadataLib::doiCheck(value);
            break;
        case IdentifierKeyword::Number:
            mmIdentifiers.append(Pair(QString::fromLatin1(keyword->word), value));
            break;
        case IdentifierKeyword::Web:
            mmIdentifiers.append(Pair(QStringLiteral("url"), value));
            break;
        }
    }
}

// For "Abstract: We test." and, on the next line, "Keywords: a; b." the keywords heading is at 19.
// The abstract is cut from 8 up to 18 and loses its colon, giving "We test."; the keywords lose
// colon and full stop, giving "a; b".
void ZNTArticleMetadataExtractor::p_extractAbstractAndKeywords(const StyledText& runs, qsizetype first)
{
    QString text;
    for (qsizetype i = first; i < runs.size(); ++i)
        text += runs.at(i).text;

    // Positions from 0 here; -1 for none.
    const qsizetype keywordsAt =
        mTmpKeyKeywords.isEmpty() ? -1 : text.indexOf(mTmpKeyKeywords, 0, Qt::CaseInsensitive);
    qsizetype abstractAt = mTmpKeyAbstract.isEmpty() ? -1 : text.indexOf(mTmpKeyAbstract, 0, Qt::CaseInsensitive);
    // A heading that stood above the kept text (in the title, say): the abstract starts the text.
    const qsizetype abstractStart = abstractAt < 0 ? 0 : abstractAt + mTmpKeyAbstract.size();

    QString abstract;
    if (keywordsAt >= 0) {
        // Up to the keywords heading, without the character just before it.
        const qsizetype end = keywordsAt - 1;
        // When the keywords heading comes before the abstract's text, end falls below
        // abstractStart and the abstract runs to the end of the text.
        abstract = end >= abstractStart ? text.mid(abstractStart, end - abstractStart) : text.mid(abstractStart);
        QString line = text.mid(keywordsAt + mTmpKeyKeywords.size()).section(QLatin1Char('\n'), 0, 0);
        line = firstCharacterDropped(line.trimmed().remove(QChar(0x00B7)));
        if (line.endsWith(QLatin1Char('.')))
            line.chop(1);
        mKeywordsFound = line;
    } else {
        abstract = text.mid(abstractStart);
    }
    mSynopsisFound = firstCharacterDropped(abstract);
}
