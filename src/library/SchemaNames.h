#pragma once
// The library schema's table and column names that several of the
// library's classes write into their statements, spelled once as the
// schema ("FolvaneDB.sql") spells them. A name one class alone uses stays
// beside its statements.

#include <QString>

namespace SchemaNames {

inline const QString kId = QStringLiteral("id");
inline const QString kResourceID = QStringLiteral("resourceID");
inline const QString kAnnotationsID = QStringLiteral("annotationsID");
inline const QString kReviewID = QStringLiteral("reviewID");
inline const QString kIndexInCollection = QStringLiteral("resourceIndexInCollection");
inline const QString kBookCollectionLinks = QStringLiteral("resource_collection_link");
inline const QString kBookAnnotationLinks = QStringLiteral("resource_annotations_link");
inline const QString kCollectionAnnotationLinks = QStringLiteral("collection_annotations_link");
inline const QString kBookReviewLinks = QStringLiteral("resource_reviews_link");

} // namespace SchemaNames
