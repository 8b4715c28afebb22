/*
 * Keeps one review and the rule for telling the user's own from others. A fixed marker is stored,
 * source() turns it into a label for display, and the dictionary form is written with the marker.
 * Code that decides or saves something therefore reads the raw column and not source(), whose
 * result changes with the interface language.
 */
#include "database/records/DBReviews.h"

#include "base/ZNTBundledApp.h"
#include "database/records/RecordValues.h"

namespace {

QString ownReviewLabel()
{
    return ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QString(DBReviews::kOwnReviewLabelKey));
}

// The marker, or the English key that files and rows of older versions hold.
// Never the label of the current language: a label names the user's own
// review in one language only, and the same text may be a real source's
// name in another.
bool namesOwnReview(const QString& source)
{
    return source.compare(DBReviews::kOwnReviewMarker, Qt::CaseInsensitive) == 0
        || source.compare(DBReviews::kOwnReviewLabelKey, Qt::CaseInsensitive) == 0;
}

} // namespace

DBReviews::DBReviews()
{
    setSource(kOwnReviewMarker);
}

DBReviews::DBReviews(const QString& content)
{
    setContent(content);
    setSource(kOwnReviewMarker);
}

bool DBReviews::isValid() const
{
    return !content().isEmpty();
}

QString DBReviews::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBReviews::isStorable() const
{
    return !content().isEmpty();
}

QString DBReviews::content() const { return p_text(kColumnContent); }
void DBReviews::setContent(const QString& content) { p_set(kColumnContent, content); }

QDateTime DBReviews::creationDate() const
{
    // Only the day is used: "2021-03-04 18:30" gives midnight of 2021-03-04, and "2021" gives
    // 2021-01-01.
    const std::optional<QDate> day = RecordValues::parseSqlDate(p_text(kColumnPubDate));
    return day ? QDateTime(*day, QTime(0, 0)) : QDateTime::currentDateTime();
}

void DBReviews::setCreationDate(const QDate& date)
{
    if (date.isValid())
        p_set(kColumnPubDate, RecordValues::sqlDateText(date));
}

QString DBReviews::source() const
{
    const QString stored = p_text(kColumnSource);
    if (stored.compare(kOwnReviewMarker, Qt::CaseInsensitive) == 0)
        return ownReviewLabel();
    return stored;
}

void DBReviews::setSource(const QString& source) { p_set(kColumnSource, source); }

bool DBReviews::isOwnReview() const
{
    return namesOwnReview(p_text(kColumnSource));
}

Dictionary DBReviews::serialize() const
{
    Dictionary form = Dictionary::create();
    form.setValue(QString(kColumnContent), content());
    // The date passes through creationDate(), so a partial "2021" is written as "2021-01-01", and
    // a missing or unreadable one as the current day.
    form.setValue(QString(kColumnPubDate), RecordValues::sqlDateText(creationDate().date()));
    // Taking source() here would put the localised label into the file.
    form.setValue(QString(kColumnSource), isOwnReview() ? QString(kOwnReviewMarker) : p_text(kColumnSource));
    return form;
}

void DBReviews::deserialize(const Dictionary& form)
{
    if (form.isNull())
        return;
    setContent(RecordValues::text(form.value(QString(kColumnContent))));
    // Goes round setCreationDate, which takes only a valid day, so partial or unreadable text is
    // kept and interpreted only on reading.
    p_set(kColumnPubDate, RecordValues::text(form.value(QString(kColumnPubDate))));
    const QString source = RecordValues::text(form.value(QString(kColumnSource)));
    // Storing the marker in place of the English label lets source() show it in the current
    // language.
    setSource(namesOwnReview(source) ? QString(kOwnReviewMarker) : source);
}

ZNTObjectRef DBReviews::p_clone() const
{
    // The default constructor sets the marker as source, so the columns are copied afterwards to
    // replace it. The owner is not carried over, unlike in DBResource.
    auto copy = std::make_shared<DBReviews>();
    for (const auto& [key, value] : data())
        copy->setValueForKey(key, value);
    return copy;
}
