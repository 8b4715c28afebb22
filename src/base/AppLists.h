#pragma once
// AppLists: the application's fixed lists, the same in every language, read
// once from the resource "lists.plist" at the top of the resource folder:
//
//   "skippedItemsForSort": array of {"language": code, "list": "The,A,An"}
//   "academicTypes":       "jrnalart,confpaper,..." (book-type codes)
//   "citDataExtraTypes":   further book-type codes that may carry citation data
//   "genericcovers":       array of {"type": "ebook" | "comicbook" | "pdf",
//                          "name", "extension", "activeRect", "titleColor",
//                          "authorColor", "publisherColor"}
//   "bookIdentifiers":     array of the identifier kinds offered to the user
//
// Comma lists are split at every "," without trimming. Comparisons ignore
// letter case. Bad entries are skipped and logged (AppListResource); status
// NoResource when the resource is missing. The arrays handed out are the object's
// own: read them, never change them. Read-only after construction; any
// thread may read it.

#include "base/AppListResource.h"
#include "base/AppLocalization.h"

class AppLists : public AppListResource {
public:
    AppLists();

    const QStringList& bookIdentifiers() const { return mBookIdentifiers; }
    const QStringList& academicTypes() const { return mmAcademicTypes; }
    const QStringList& extraCitDataTypes() const { return mmSuitableForCitDataTypes; }

    // The words of the first entry for exactly this language ("en" does not
    // serve "en-US": the caller chooses the language); empty when none.
    QStringList skippedWordsInSort(const QString& language) const;

    // The generic cover template of a cover kind (any value outside the
    // three counts as an e-book): the resource's own entry, shared, for the
    // cover item to draw with; null when the resource has none. (The cover
    // item itself draws pictures, so it lives above this layer.)
    Dictionary coverInfoForType(AppLocalization::coverType kind) const;
    Dictionary coverInfoForType(qint64 kind) const;

private:
    QList<Dictionary> mSkippedItemsForSort;
    QStringList mBookIdentifiers;
    QList<Dictionary> mGenericCovers;
    QStringList mmAcademicTypes;
    QStringList mmSuitableForCitDataTypes;
};
