// AppBook: annotation records as the stored image of six fields of the
// metadata record, and the book's reviews.
//
//   role       field of the metadata record   records
//   "descrpt"  synopsis (description)         at most one
//   "source"   source                         at most one
//   "citraw"   citationData                   at most one
//   "note"     annotations (notes)            one per note
//   "kwd"      keywords                       one per keyword
//   "uid"      identifiers                    one per identifier: type "^" value
//   other      nothing: carried untouched
#include "model/book/AppBook.h"

namespace {

bool isRole(const DBAnnotationsRef& record, QLatin1String role)
{
    return record->role().compare(role, Qt::CaseInsensitive) == 0;
}

// Strikes the first entry equal to text (letter case ignored); false when none is.
bool strike(QStringList& values, const QString& text)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            values.removeAt(i);
            return true;
        }
    }
    return false;
}

QString identifierText(const Pair& identifier)
{
    return identifier.left.toString() + QLatin1Char('^') + identifier.right.toString();
}

} // namespace

const AppBook::AnnotationList& AppBook::annotations()
{
    if (!isValid())
        return mAnnotations;
    QStringList notes = pp_book()->annotations();
    QStringList keywords = pp_book()->keywords();
    QStringList identifiers;
    for (const Pair& identifier : pp_book()->identifiers())
        identifiers.append(identifierText(identifier));

    // Backwards, so that the records kept for description, source and
    // citation data are the ones that stood first, and that of two records
    // matching one value the later one stays.
    DBAnnotationsRef description;
    DBAnnotationsRef source;
    DBAnnotationsRef citation;
    for (qsizetype i = mAnnotations.size() - 1; i >= 0; --i) {
        const DBAnnotationsRef record = mAnnotations.at(i);
        if (!record) {
            mAnnotations.removeAt(i);
        } else if (isRole(record, DBAnnotations::kRoleDescription)) {
            description = record;
            mAnnotations.removeAt(i);
        } else if (isRole(record, DBAnnotations::kRoleSource)) {
            source = record;
            mAnnotations.removeAt(i);
        } else if (isRole(record, DBAnnotations::kRoleCitationData)) {
            citation = record;
            mAnnotations.removeAt(i);
        } else if (isRole(record, DBAnnotations::kRoleNote)) {
            if (!strike(notes, record->content()))
                mAnnotations.removeAt(i);
        } else if (isRole(record, DBAnnotations::kRoleKeyword)) {
            if (!strike(keywords, record->content()))
                mAnnotations.removeAt(i);
        } else if (isRole(record, DBAnnotations::kRoleIdentifier)) {
            if (!strike(identifiers, record->content()))
                mAnnotations.removeAt(i);
        }
    }

    const auto putBack = [this](DBAnnotationsRef reusable, const QString& value, QLatin1String role) {
        if (value.isEmpty())
            return;
        if (reusable)
            reusable->setContent(value);
        else
            reusable = std::make_shared<DBAnnotations>(value, QString(role));
        mAnnotations.append(reusable);
    };
    putBack(description, pp_book()->synopsis(), DBAnnotations::kRoleDescription);
    putBack(source, pp_book()->source(), DBAnnotations::kRoleSource);
    putBack(citation, pp_book()->citationData(), DBAnnotations::kRoleCitationData);
    for (const QString& note : std::as_const(notes))
        mAnnotations.append(std::make_shared<DBAnnotations>(note, QString(DBAnnotations::kRoleNote)));
    for (const QString& keyword : std::as_const(keywords))
        mAnnotations.append(std::make_shared<DBAnnotations>(keyword, QString(DBAnnotations::kRoleKeyword)));
    for (const QString& identifier : std::as_const(identifiers))
        mAnnotations.append(std::make_shared<DBAnnotations>(identifier, QString(DBAnnotations::kRoleIdentifier)));
    return mAnnotations;
}

void AppBook::setAnnotations(const AnnotationList& annotations)
{
    if (!isValid()) {
        mAnnotations = annotations;
        return;
    }
    QStringList notes;
    QStringList keywords;
    QList<Pair> identifiers;
    for (const DBAnnotationsRef& record : annotations) {
        if (!record)
            continue;
        if (isRole(record, DBAnnotations::kRoleDescription)) {
            pp_book()->setSynopsis(record->content());
        } else if (isRole(record, DBAnnotations::kRoleSource)) {
            pp_book()->setSource(record->content());
        } else if (isRole(record, DBAnnotations::kRoleCitationData)) {
            pp_book()->setCitationData(record->content());
        } else if (isRole(record, DBAnnotations::kRoleNote)) {
            notes.append(record->content());
        } else if (isRole(record, DBAnnotations::kRoleKeyword)) {
            keywords.append(record->content());
        } else if (isRole(record, DBAnnotations::kRoleIdentifier)) {
            const QStringList pieces = record->content().split(QLatin1Char('^'));
            if (pieces.size() >= 2)
                identifiers.append(Pair(pieces.at(0), pieces.at(1)));
        }
    }
    pp_book()->setKeywords(keywords);
    pp_book()->setAnnotations(notes);
    pp_book()->setIdentifiers(identifiers);
    mAnnotations = annotations;
}

void AppBook::addReview(const ReviewList& reviews)
{
    for (const DBReviewsRef& review : reviews)
        p_addReview(review);
}

void AppBook::p_addReview(const DBReviewsRef& review)
{
    if (!review || !review->isValid())
        return;
    for (const DBReviewsRef& held : std::as_const(mReviews)) {
        if (!held)
            continue;
        if ((review->id() != 0 && review->id() == held->id())
            || review->content().compare(held->content(), Qt::CaseInsensitive) == 0)
            return;
    }
    mReviews.append(review);
}
