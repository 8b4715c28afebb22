/*
 * Collects a key for each row, a run of text slots plus a number, and sorts row numbers by those
 * keys. Texts are added first, then rows in row order, then sorted() is called once: it ranks the
 * texts, drops them and overwrites the slots with ranks.
 */
#include "ui/library/RowSortKeys.h"

#include "core/InParallel.h"
#include "core/TextCollation.h"

#include <algorithm>
#include <compare>
#include <utility>
#include <vector>

quint32 RowSortKeys::addText(QStringView text)
{
    // Only the view is stored, so the characters must stay alive until sorted() has ranked them;
    // addOwnText keeps the string here for that purpose.
    mTexts.push_back(text);
    return quint32(mTexts.size() - 1);
}

quint32 RowSortKeys::addOwnText(QString text)
{
    mOwnTexts.push_back(std::move(text));
    return addText(mOwnTexts.back());
}

void RowSortKeys::appendRow(std::span<const quint32> texts, qint64 number)
{
    mRows.push_back(Row{quint32(mSlots.size()), quint32(texts.size()), number});
    mSlots.insert(mSlots.end(), texts.begin(), texts.end());
}

void RowSortKeys::appendRow(QStringView text, qint64 number)
{
    // An empty text takes no slot, so the row sorts before those with texts when ascending.
    if (text.isEmpty()) {
        appendRow(std::span<const quint32>(), number);
        return;
    }
    const quint32 slot = addText(text);
    appendRow(std::span<const quint32>(&slot, 1), number);
}

QList<qint64> RowSortKeys::sorted(Qt::SortOrder order)
{
    // Equal texts get equal ranks, so slots become ranks in place.
    const std::vector<quint32> rank = TextCollation::ranks(std::span<const QStringView>(mTexts));
    mTexts.clear();
    mOwnTexts.clear();
    for (quint32& slot : mSlots)
        slot = rank[slot];

    const auto compare = [this](const Row& a, const Row& b) {
        const auto aTexts = mSlots.cbegin() + a.first;
        const auto bTexts = mSlots.cbegin() + b.first;
        // Ranks are compared in turn and a key that is the start of another comes first: {3}
        // before {3, 1}. The number decides between equal runs.
        const auto byTexts = std::lexicographical_compare_three_way(aTexts, aTexts + a.count, bTexts,
                                                                    bTexts + b.count);
        return byTexts != 0 ? byTexts : a.number <=> b.number;
    };
    // Most rows differ in their first text: its rank (one more, 0 for
    // none) and the row sit side by side and decide without a look at
    // the rest of the key.
    struct Entry {
        quint32 first;
        quint32 row;
    };
    LargeArray<Entry> entries(mRows.size());
    for (size_t row = 0; row < mRows.size(); ++row)
        entries[row] = {mRows[row].count == 0 ? 0 : mSlots[mRows[row].first] + 1, quint32(row)};
    const bool ascending = order == Qt::AscendingOrder;
    InParallel::sort(entries.data(), qsizetype(entries.size()), kRowsPerSortPart, [&](const Entry& a, const Entry& b) {
        if (a.first != b.first)
            return ascending ? a.first < b.first : a.first > b.first;
        const auto byKey = ascending ? compare(mRows[a.row], mRows[b.row]) : compare(mRows[b.row], mRows[a.row]);
        // Full ties keep row order in both directions, so the result doesn't depend on how the
        // parallel sort splits the work.
        return byKey != 0 ? byKey < 0 : a.row < b.row;
    });
    QList<qint64> rows;
    rows.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        rows.append(entry.row);
    return rows;
}
