#pragma once
// LibraryAnnotations: the annotation texts of a library (notes, keywords,
// descriptions, sources) and their records, over the library's connection.
// linkTable is "resource_annotations_link" (owner column "resourceID") or
// "collection_annotations_link" ("collectionID"); any other name gives an
// empty list.
//
//   const QStringList keywords = LibraryAnnotations(*library).listOfKeywords();
//
// Runs on the thread of the library's connection; reads only. A library
// that is not open answers empty lists or false.

#include "database/records/DBAnnotations.h"
#include "library/AppDatabaseRef.h"

#include <QList>
#include <QString>
#include <QStringList>

class LibraryAnnotations {
public:
    explicit LibraryAnnotations(AppDatabase& library) : mLibrary(library) {}

    // Every "kwd" row's content, ascending: a keyword shared by several books
    // comes once per row; rows no book links any longer are listed too.
    QStringList listOfKeywords();
    // The contents of every row of role, ascending ("descrpt" and "source":
    // in the database's order); empty for an empty role.
    QStringList p_annotations(const QString& role);
    // The contents of one owner's rows of role, ordered as above; empty for
    // an empty role or an id of 0 or less.
    QStringList p_annotations(const QString& role, qint64 ownerID, const QString& linkTable);
    // Every annotation row linked to one owner, in the order they were linked.
    QList<DBAnnotationsRef> p_annotations(qint64 ownerID, const QString& linkTable);
    // Whether an annotation row may be deleted once its owner's link is
    // gone: always for "descrpt", "uid" and "source" rows (one owner each),
    // else only when no book and no collection links it. False for none or
    // a row not stored.
    bool p_annotationIsRemovable(const DBAnnotationsRef& annotation);

private:
    AppDatabase& mLibrary;
};
