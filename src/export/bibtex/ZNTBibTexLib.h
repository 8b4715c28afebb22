#pragma once
// ZNTBibTexLib: the module functions of the BibTeX model: the built-in entry
// types, the blocks that are not entries, and the rules that keep a written
// .bib file whole whatever a value holds.
//
// Pure functions: any thread.

#include "export/bibtex/ZNTBibTexEntityTypeInfo.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>

namespace ZNTBibTexLib {

// A new entry type for name from the built-in table: one of the twelve
// standard names in any letter case gives that row's lists under the name as
// written ("ARTICLE" keeps its capitals); any other name ("conference", the
// empty one) gives "misc" with misc's optional fields and no required one.
// The book type is left empty. Never none.
ZNTBibTexEntityTypeInfoRef createBibTexEntityTypeInfo(const QString& name);
// A new "misc" entry type, a fresh object on every call.
ZNTBibTexEntityTypeInfoRef defaultWildCardEntity();
// Whether name ("string", "comment", "preamble" in any letter case) is a
// block that is not an entry.
bool isSpecialEntity(const QString& name);

// The members of list that are there and valid, in order (a copy, so list
// may be the caller's own).
template <class T>
QList<std::shared_ptr<T>> validMembers(const QList<std::shared_ptr<T>>& list)
{
    QList<std::shared_ptr<T>> kept;
    for (const std::shared_ptr<T>& member : list)
        if (member && member->isValid())
            kept.append(member);
    return kept;
}

// ---- What is written. A value goes between braces on the entry's one line:
//  - a line break (CR LF counting as one) or a tab becomes a blank;
//  - a brace that has no partner is written as the command that prints it,
//    "{\textbraceleft}" or "{\textbraceright}": readers of .bib files count
//    every brace, one after a backslash too, so "\}" would still end the
//    value;
//  - "&", "%", "$", "#" and "_" get a backslash unless one is before them
//    already, except where verbatim (the "doi" field, which styles print as
//    it stands);
//  - a lone backslash at the end, which TeX would take with the closing
//    brace, becomes "{\textbackslash}".
// Balanced braces and other LaTeX stay as given. Applying it twice changes
// nothing more.
void appendValue(QString& out, QStringView value, bool verbatim = false);
QString safeValue(QStringView value, bool verbatim = false);
// safeValue of a text: the text itself (shared, not copied) when nothing in
// it needs the rules.
QString safeValueOf(const QString& value, bool verbatim = false);
// Whether field's value is written verbatim (the "doi" field).
bool isVerbatimField(QStringView field);
// A citation key without blanks, ",", braces, parentheses, quotes, "#", "%",
// "=" and "\".
QString safeCitationKey(QStringView key);
// The same key appended to out.
void appendCitationKey(QString& out, QStringView key);
// A field or type name of letters, digits, "-" and "_" only (the rest dropped).
void appendName(QString& out, QStringView name);

} // namespace ZNTBibTexLib
