#pragma once
// AppLocalizedQueryKey: the conditions of one kind of field in the advanced
// search, as the localised lists hold them: "type" ("datetype",
// "stringtype" or "numerictype"), "symbols" (the conditions as SQL text after
// the column name, with "^0" where the value goes, separated by ",") and
// "keywords" (the names shown for them, in the same order).
// Built over an entry of the localised lists: the entry itself, not a copy.
// Read it on any thread; it is not changed after start-up.

#include "core/ZNTObjectWithProperties.h"

#include <QStringList>

class AppLocalizedQueryKey : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    AppLocalizedQueryKey() = default;                      // an empty dictionary
    explicit AppLocalizedQueryKey(const Dictionary& entry); // shares entry

    QStringList symbols() const;                           // "symbols" split at every ","
    QStringList symbolsAsText() const;                     // "keywords" split at every ","
    QString type() const;                                  // "type"
};
