#include "base/AppListResource.h"

#include "core/ZNTXmlPlistParser.h"

#include <QDebug>

bool AppListResource::isValid() const
{
    return !mData.isNull();
}

void AppListResource::p_load(const FolderItem& file)
{
    mSource = file;
    if (file.isNull() || !file.exists()) {
        setError(Status::NoResource);
        return;
    }
    ZNTCoreLib::ZNTXmlPlistParser reader(file);
    if (!reader.isValid())
        return; // the reader has reported why
    const Dictionary root = Dictionary::fromVariant(reader.data());
    if (root.isNull()) {
        setError(Status::NoResource);
        p_logSkipped(QStringLiteral("the root is not a dictionary, so the whole file"));
        return;
    }
    mData = root;
}

QList<Dictionary> AppListResource::p_dictionaryList(const QString& key, const QStringList& requiredKeys) const
{
    QList<Dictionary> list;
    if (!isValid() || !mData.hasKey(key))
        return list;
    const QVariant value = mData.value(key);
    if (value.metaType().id() != QMetaType::QVariantList) {
        p_logSkipped(QStringLiteral("\"%1\" is not an array").arg(key));
        return list;
    }
    const QVariantList elements = value.toList();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const Dictionary entry = Dictionary::fromVariant(elements.at(i));
        if (entry.isNull()) {
            p_logSkipped(QStringLiteral("element %1 of \"%2\" is not a dictionary").arg(i + 1).arg(key));
            continue;
        }
        QStringList missing;
        for (const QString& required : requiredKeys) {
            if (!entry.hasKey(required))
                missing.append(QLatin1Char('"') + required + QLatin1Char('"'));
        }
        if (!missing.isEmpty()) {
            p_logSkipped(QStringLiteral("entry %1 of \"%2\" has no %3").arg(i + 1).arg(key, missing.join(QStringLiteral(" and "))));
            continue;
        }
        list.append(entry);
    }
    return list;
}

QStringList AppListResource::p_splitList(const QVariant& value)
{
    const QString text = value.toString();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

void AppListResource::p_logSkipped(const QString& what) const
{
    qWarning().noquote() << QStringLiteral("%1: %2; skipped").arg(mSource.path(), what);
}

