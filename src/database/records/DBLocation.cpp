/*
 * Stores a data reference as a row of content bytes, kind and label, and converts it back to a
 * reference or to and from a text-only dictionary for exchange. Content that is absent is kept
 * apart from content that is empty: isStorable, setContent and toDataReference all depend on that
 * difference.
 */
#include "database/records/DBLocation.h"

#include "database/records/RecordValues.h"

QString DBLocation::libraryRelativeKind()
{
    return ZNTCoreLib::ZNTDataReference::binaryType(kLibraryPathTag);
}

bool DBLocation::isLibraryRelativeKind(const QString& kind)
{
    return kind.contains(kLibraryPathTag, Qt::CaseInsensitive);
}

DBLocation::DBLocation(const QByteArray& content, const QString& kind)
{
    setContent(content);
    setDataType(kind);
}

DBLocation::DBLocation(const std::shared_ptr<const ZNTCoreLib::ZNTDataReference>& reference)
{
    // An invalid reference leaves the record without columns, so isStorable is false for it.
    if (!reference || !reference->isValid())
        return;
    setContent(reference->content());
    setDataType(reference->dataType());
    setLabel(reference->label());
}

QString DBLocation::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBLocation::isStorable() const
{
    // Present but empty bytes pass this test; only a missing value or an empty kind fails it.
    return content().has_value() && !dataType().isEmpty();
}

std::optional<QByteArray> DBLocation::content() const
{
    const QVariant value = ZNTDBEntity::valueForKey(QString(kColumnData));
    if (!value.isValid())
        return std::nullopt;
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return RecordValues::text(value).toUtf8();     // a hand-built row may hold the path as text
}

void DBLocation::setContent(const std::optional<QByteArray>& content)
{
    // Absent content is expressed by removing the column, since storing empty bytes would make
    // content() report a value.
    if (content)
        p_set(kColumnData, *content);
    else if (isValid())
        data().remove(QString(kColumnData));
}

QString DBLocation::label() const { return p_text(kColumnLabel); }
void DBLocation::setLabel(const QString& label) { p_set(kColumnLabel, label); }
QString DBLocation::dataType() const { return p_text(kColumnType); }
void DBLocation::setDataType(const QString& kind) { p_set(kColumnType, kind); }

std::shared_ptr<ZNTCoreLib::ZNTDataReference> DBLocation::toDataReference() const
{
    auto reference = std::make_shared<ZNTCoreLib::ZNTDataReference>(content().value_or(QByteArray()), dataType());
    // The constructor above takes plain bytes, so absent content went in as empty bytes and has to
    // be cleared again here.
    if (!content())
        reference->setContent(std::nullopt);
    reference->setLabel(label());
    return reference;
}

Dictionary DBLocation::serialize() const
{
    // The id is left out, so the form does not tie its reader to a row; deserialize likewise
    // leaves the record's own id alone. Absent and empty content produce the same form.
    Dictionary form = Dictionary::create();
    form.setValue(QString(kColumnLabel), label());
    form.setValue(QString(kColumnData), RecordValues::base64Lines(content().value_or(QByteArray())));
    form.setValue(QString(kColumnType), dataType());
    return form;
}

void DBLocation::deserialize(const Dictionary& form)
{
    if (form.isNull())
        return;
    // All three columns are replaced, so a form without a label blanks the label the record had.
    setDataType(RecordValues::text(form.value(QString(kColumnType))));
    setLabel(RecordValues::text(form.value(QString(kColumnLabel))));
    setContent(RecordValues::fromBase64Text(RecordValues::text(form.value(QString(kColumnData)))));
}

ZNTObjectRef DBLocation::p_clone() const
{
    // The columns are copied by hand because p_copyWithOwner would also set the owner, which this
    // copy does not take over.
    auto copy = std::make_shared<DBLocation>();
    for (const auto& [key, value] : data())
        copy->setValueForKey(key, value);
    return copy;
}
