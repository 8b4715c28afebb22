#pragma once
// The stored form of book covers made ahead of the writing thread. Storing a
// book (AppDatabase::bookCoverSet) keeps a picture of its cover at most
// 197 x 256, of the cover's own shape (zntCoverPlace), as JPEG,
// which takes decoding the cover and encoding the picture: an import makes
// both on its readers (storedCoverFor, in parallel) and hands them to the
// library that will store the book (prepare); bookCoverSet of a book whose
// cover is those very bytes (the same shared buffer) takes them instead of
// decoding and encoding again.
// Entries belong to a library object; forget() drops what one left unused.
// Any thread (a lock guards the entries). A thread that makes a stored cover
// keeps the picture it drew in and its last decoded cover (when no larger
// than a megabyte) for the next, a little over 1 MB at most per thread.

#include <QByteArray>
#include <QImage>
#include <optional>

class AppDatabase;

namespace AppDatabaseCovers {

struct StoredCover {
    enum class Picture { Kept, EncodedOnly };        // whether the made picture is kept beside its bytes
    QImage picture;                                  // as stored; none when made EncodedOnly
    QByteArray encoded;                              // the picture as stored (JPEG)
};

// None for bytes that are no picture or a placeholder (zntPictureIsPlaceholder).
// EncodedOnly (what an import prepares ahead): the picture is left out, as
// the library stores the encoded bytes; it is drawn again in the rare case
// that the library wants it encoded otherwise.
std::optional<StoredCover> storedCoverFor(const QByteArray& cover,
                                          StoredCover::Picture keep = StoredCover::Picture::Kept);
void prepare(const AppDatabase* library, const QByteArray& cover, const std::optional<StoredCover>& stored);
// What was prepared for these bytes, taken out; none when nothing was
// (an inner none: the bytes are no picture).
std::optional<std::optional<StoredCover>> take(const AppDatabase* library, const QByteArray& cover);
void forget(const AppDatabase* library);

} // namespace AppDatabaseCovers
