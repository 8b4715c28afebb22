// ZNTDB: connection, schema and introspection.
#include "database/generic/ZNTDB.h"

namespace ZNTDatabaseLib {

// columns and values run in parallel, so a replaced value keeps its column's position. Names are
// compared exactly: "Title" and "title" would be two columns here.
void ZNTDB::DatabaseRecord::setValue(const QString& column, const QVariant& value)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i) == column) {
            values[i] = value;
            return;
        }
    }
    columns.append(column);
    values.append(value);
}

// Skips the search that setValue() makes, so a column given twice would be held twice.
void ZNTDB::DatabaseRecord::append(const QString& column, const QVariant& value)
{
    columns.append(column);
    values.append(value);
}

// Looks the exact spelling up first and scans without regard to case on a miss. For a column
// "Title", the first "TITLE" scans and is then remembered, so the next one is a hash hit; a name
// that matches nothing is remembered as -1. With 10 columns the hash stops growing at 56
// spellings.
int ZNTDB::TablePlan::columnIndex(const QString& name) const
{
    const auto it = byName.constFind(name);
    if (it != byName.cend())
        return *it;
    int found = -1;
    for (int i = 0; found < 0 && i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    }
    // Entities spell their keys the same way row after row: remember this
    // spelling too (a bounded few: keys that name no column, other cases).
    if (byName.size() < 4 * columns.size() + 16)
        byName.insert(name, found);
    return found;
}

int ZNTDB::TablePlan::columnIndexOfKey(const QVariant& key) const
{
    if (key.metaType().id() != QMetaType::QString)
        return columnIndex(key.toString());
    const QString& name = *static_cast<const QString*>(key.constData());
    // Compares addresses, not characters. The copy in knownKeys keeps the storage from being freed
    // and used for another text, and makes a writer detach instead of changing it in place. The
    // size is compared too, since texts of different lengths can start at one address.
    for (const auto& [known, index] : knownKeys) {
        if (known.constData() == name.constData() && known.size() == name.size())
            return index;
    }
    const int index = columnIndex(name);
    // With 10 columns at most 28 keys are kept, which bounds the linear search above; later keys
    // still resolve through columnIndex().
    if (knownKeys.size() < 2 * columns.size() + 8)
        knownKeys.append({name, index});
    return index;
}

ZNTDB::~ZNTDB()
{
    pp_resetCachedQueryResults();
}

void ZNTDB::checkInvariants() const
{
    Q_ASSERT(!mDbLastQueryResult || (!mDbLastQueryParams.isEmpty() && mDbLastQueryConnection));
    Q_ASSERT(!mFramePlan || mInArrayFrame);
}

void ZNTDB::defaultStatus()
{
    // The status code stays: callers read it after a failed call.
    pp_resetCachedQueryResults();
    mDbSchema = Dictionary();
    // mFramePlan points into mTablePlans, so the two are dropped together; a pointer left behind
    // would make pp_tablePlan() answer a destroyed plan.
    mTablePlans.clear();
    mFramePlan = nullptr;
}

// The flag is needed because an expired weak_ptr looks like one that was never set: an owner that
// is gone must give none, not fall back to this controller.
std::shared_ptr<ZNTDBController> ZNTDB::pp_self()
{
    if (mHasRecordOwner)
        return mRecordOwner.lock();
    return weak_from_this().lock();
}

void ZNTDB::setRecordOwner(const std::weak_ptr<ZNTDBController>& owner)
{
    mRecordOwner = owner;
    mHasRecordOwner = true;
}

bool ZNTDB::connect(const ZNTDBConnectorRef& connector)
{
    if (!connector || !connector->isValid())
        return isValid();
    // The earlier connection is let go here, even when the new one turns out to have failed.
    db = connector->connect();
    mTablePlans.clear();                             // their statements belong to the old connection
    mFramePlan = nullptr;
    if (db && (db->hasError() || !db->isOpen())) {
        // Code and message are read before db.reset() gives the connection up. A connection that
        // is closed but reports no error gets NotConnected (1000).
        libraryError = db->hasError() ? db->errorCode() : statusNumber(Status::NotConnected);
        const QString message = db->hasError() ? db->errorMessage() : QStringLiteral("The database was not opened.");
        db.reset();
        // Reported, not shown: this may run on a worker thread; the
        // application's sink decides how the user sees it.
        errorLocalizedDisplay(message);
    }
    return isValid();
}

QString ZNTDB::dbName() const
{
    return isValid() ? db->databaseName() : QString();
}

QVariant ZNTDB::source() const
{
    return QVariant();
}

// A null mDbSchema means that no schema is held, and the next call on a connected controller reads
// it. Without a connection the null dictionary itself is returned, which is why pp_fieldList() and
// tableExists() test isNull().
Dictionary ZNTDB::dbSchema()
{
    if (mDbSchema.isNull() && isValid())
        pp_initSchema();
    return mDbSchema;
}

void ZNTDB::p_dbSchemaUpdate()
{
    if (isValid())
        pp_initSchema();
}

// Requires a connection; both callers check isValid() first. New field lists are built, so a list
// handed out earlier stays usable by its holder but is no longer the schema's.
void ZNTDB::pp_initSchema()
{
    mDbSchema = Dictionary::create();
    mTablePlans.clear();
    mFramePlan = nullptr;
    for (const QString& table : db->tableNames()) {
        auto fields = std::make_shared<ZNTDBFieldInfoList>();
        for (const Dictionary& row : db->fieldListing(table)) {
            auto info = std::make_shared<ZNTDBFieldInfo>();
            // A row of the listing describes one column; its entries are copied into the field
            // info key by key.
            for (const auto& [key, value] : row)
                info->setValueForKey(key, value);
            fields->append(info);
        }
        mDbSchema.setValue(table, QVariant::fromValue(fields));
    }
}

ZNTDBFieldInfoListRef ZNTDB::pp_fieldList(const QString& table)
{
    if (table.isEmpty())
        return nullptr;
    const Dictionary schema = dbSchema();
    if (schema.isNull())
        return nullptr;
    const QVariant entry = schema.value(table);
    if (entry.metaType() != QMetaType::fromType<ZNTDBFieldInfoListRef>())
        return nullptr;
    return entry.value<ZNTDBFieldInfoListRef>();
}

// Gives pp_makeTablePlan() the schema's own spelling, so the SQL text does not carry the caller's.
QString ZNTDB::pp_tableName(const QString& table)
{
    if (table.isEmpty())
        return QString();
    // dbSchema() returns by value and the loop keeps that dictionary alive until it ends.
    for (const auto& [key, value] : dbSchema()) {
        const QString name = key.toString();
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

bool ZNTDB::tableExists(const QString& table)
{
    if (table.isEmpty())
        return false;
    const Dictionary schema = dbSchema();
    return !schema.isNull() && schema.hasKey(table);
}

QStringList ZNTDB::listOfTables()
{
    QStringList tables;
    for (const auto& [key, value] : dbSchema())
        tables.append(key.toString());
    return tables;
}

// The result is not null even for an unknown table, so the look-ups below dereference it
// unchecked. Its entries may be null, and they test each one.
ZNTDBFieldInfoListRef ZNTDB::listOfFieldsInfo(const QString& table)
{
    if (tableExists(table)) {
        if (ZNTDBFieldInfoListRef fields = pp_fieldList(table))
            return fields;
    }
    return std::make_shared<ZNTDBFieldInfoList>();
}

QStringList ZNTDB::listOfFieldsNames(const QString& table)
{
    QStringList names;
    // Held here: a range over *listOfFieldsInfo(table) would outlive the list.
    const ZNTDBFieldInfoListRef fields = listOfFieldsInfo(table);
    for (const ZNTDBFieldInfoRef& info : *fields) {
        if (info)
            names.append(info->fieldName());
    }
    return names;
}

ZNTDBFieldInfoRef ZNTDB::tableFieldInfo(const Pair& tableAndField)
{
    const QString table = tableAndField.left.toString();
    const QString field = tableAndField.right.toString();
    if (field.isEmpty() || !tableExists(table))
        return nullptr;
    const ZNTDBFieldInfoListRef fields = listOfFieldsInfo(table);
    for (const ZNTDBFieldInfoRef& info : *fields) {
        if (info && info->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return info;
    }
    return nullptr;
}

// Goes through the Pair form, so a subclass that overrides that one changes both.
ZNTDBFieldInfoRef ZNTDB::tableFieldInfo(const QString& table, const QString& field)
{
    return tableFieldInfo(Pair(table, field));
}

ZNTDBFieldInfoRef ZNTDB::tablePrimaryKeyField(const QString& table)
{
    const ZNTDBFieldInfoListRef fields = listOfFieldsInfo(table);
    for (const ZNTDBFieldInfoRef& info : *fields) {
        if (info && info->primaryKey())
            return info;
    }
    return nullptr;
}

bool ZNTDB::isPrimaryKey(const QString& table, const QString& field)
{
    const ZNTDBFieldInfoRef info = tableFieldInfo(table, field);
    return info && info->primaryKey();
}

bool ZNTDB::isAutoInsert(const QString& table, const QString& field)
{
    // SQLite assigns the key of a new row; inserts leave key columns out.
    return isPrimaryKey(table, field);
}

// Answers the plan for writing rows of table, making it when there is none or the old one no
// longer fits; nullptr for a table without fields. The pointer reaches into mTablePlans and holds
// until the next insert or clear there.
ZNTDB::TablePlan* ZNTDB::pp_tablePlan(const QString& table)
{
    // The name is compared exactly, so another spelling of the same table takes the full path
    // below.
    if (mInArrayFrame && mFramePlan && table == mFramePlanTable)
        return mFramePlan;
    TablePlan* plan = nullptr;
    const ZNTDBFieldInfoListRef fields = pp_fieldList(table);
    if (!fields || fields->isEmpty())
        return nullptr;
    auto it = mTablePlans.find(table);
    // Callers can change the list that listOfFieldsInfo() hands out, so the same list object is
    // not proof enough. One field added to a list of five fails the size test; one replaced by
    // another fails the pointer test below. Either way the plan is made anew.
    if (it != mTablePlans.end() && it->fields == fields && it->snapshot.size() == fields->size()) {
        bool same = true;
        for (qsizetype i = 0; same && i < fields->size(); ++i)
            same = it->snapshot.at(i) == fields->at(i).get();
        if (same)
            plan = &*it;
    }
    if (!plan)
        plan = &*mTablePlans.insert(table, pp_makeTablePlan(table, fields));
    // Renewed after the insert above, because inserting into a QHash can move its values and leave
    // the earlier mFramePlan dangling.
    if (mInArrayFrame) {
        mFramePlanTable = table;
        mFramePlan = plan;
    }
    return plan;
}

ZNTDB::TablePlan ZNTDB::pp_makeTablePlan(const QString& table, const ZNTDBFieldInfoListRef& fields)
{
    TablePlan plan;
    plan.fields = fields;
    plan.sqlTable = SQLiteConnection::quotedIdentifier(pp_tableName(table));
    for (const ZNTDBFieldInfoRef& info : *fields) {
        // Null entries go into the snapshot too, so it matches the list index by index, while
        // columns skips them: for A, null, B the snapshot has three entries and B is column 1.
        plan.snapshot.append(info.get());
        if (!info)
            continue;
        TablePlan::Column column;
        column.name = info->fieldName();
        column.type = info->type();
        column.autoInsert = isAutoInsert(table, column.name);
        // This counted reference keeps the field alive, so its address in the snapshot cannot come
        // to belong to a different field.
        column.info = info;
        // The size before the append is the index the column is about to get.
        plan.byName.insert(column.name, int(plan.columns.size()));
        plan.columns.append(column);
    }
    return plan;
}

} // namespace ZNTDatabaseLib
