#pragma once
// LikePattern: what a user typed, made a bound LIKE pattern that finds it
// as it is: "\", "%" and "_" are marked by "\", and the statement follows
// the pattern with kEscape. Pure functions; any thread.
//
//   sql = QStringLiteral("title LIKE ? ") + LikePattern::kEscape;
//   values = {LikePattern::containing(typed)};

#include <QLatin1String>
#include <QString>

class LikePattern {
public:
    static constexpr QLatin1String kEscape{"ESCAPE '\\'"};

    // text with "\", "%" and "_" marked by "\".
    static QString escaped(const QString& text);
    // "%" + escaped(text) + "%": the texts that hold text anywhere.
    static QString containing(const QString& text);
};
