#pragma once
// IdentifierKind: the kinds of identifier a web search by identifiers
// starts from (the library window's identifier sheet offers one to begin
// with). Any thread.
//
// The values are those the sheet has always been opened with; nothing
// stores them. A value no kind has is shown as "n/a".

#include <QtGlobal>

enum class IdentifierKind : qint64 {
    ISBN = 1,
    GoogleBooksID = 3,
    ITunesID = 4,
    DOI = 5,
};
