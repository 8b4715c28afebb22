#include "library/BookListIDs.h"

#include "core/InParallel.h"

namespace BookListIDs {

namespace {
constexpr qsizetype kBooksPerPart = 100000;          // fewer are read on the calling thread alone
} // namespace

qint64 of(const AppBook& book)
{
    return book.isBasic() ? book.storedID() : 0;
}

std::vector<qint64> of(const QList<AppBookRef>& books)
{
    std::vector<qint64> ids(size_t(books.size()), 0);
    // Each book's row lies wherever it was read: the misses, not the
    // reading, take the time, and the parts wait on them side by side.
    const int parts = InParallel::parts(books.size(), kBooksPerPart);
    InParallel::run(parts, [&](int part) {
        const auto [first, end] = InParallel::slice(books.size(), parts, part);
        for (qsizetype i = first; i < end; ++i) {
            if (const AppBook* book = books.at(i).get())
                ids[size_t(i)] = of(*book);
        }
    });
    return ids;
}

} // namespace BookListIDs
