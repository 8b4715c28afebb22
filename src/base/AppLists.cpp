#include "base/AppLists.h"

#include "base/ZNTBundledApp.h"

namespace {

const QString kLanguage = QStringLiteral("language");
const QString kList = QStringLiteral("list");
const QString kType = QStringLiteral("type");
const QString kBookIdentifiers = QStringLiteral("bookIdentifiers");

} // namespace

AppLists::AppLists()
{
    p_load(ZNTApplicationLib::ZNTBundledApp::shared().resource(QStringLiteral("lists"), QStringLiteral("plist"), QString()));
    if (!isValid())
        return;
    mSkippedItemsForSort = p_dictionaryList(QStringLiteral("skippedItemsForSort"), {kLanguage});
    mmAcademicTypes = p_splitList(mData.value(QStringLiteral("academicTypes")));
    mmSuitableForCitDataTypes = p_splitList(mData.value(QStringLiteral("citDataExtraTypes")));
    mGenericCovers = p_dictionaryList(QStringLiteral("genericcovers"), {kType});
    if (mData.hasKey(kBookIdentifiers)) {
        const QVariant identifiers = mData.value(kBookIdentifiers);
        if (identifiers.metaType().id() == QMetaType::QVariantList) {
            for (const QVariant& kind : identifiers.toList())
                mBookIdentifiers.append(kind.toString());
        } else {
            p_logSkipped(QStringLiteral("\"bookIdentifiers\" is not an array"));
        }
    }
}

QStringList AppLists::skippedWordsInSort(const QString& language) const
{
    for (const Dictionary& entry : mSkippedItemsForSort) {
        if (entry.value(kLanguage).toString().compare(language, Qt::CaseInsensitive) == 0)
            return p_splitList(entry.value(kList));
    }
    return {};
}

Dictionary AppLists::coverInfoForType(AppLocalization::coverType kind) const
{
    return coverInfoForType(qint64(kind));
}

Dictionary AppLists::coverInfoForType(qint64 kind) const
{
    QString name = QStringLiteral("ebook");
    if (kind == qint64(AppLocalization::coverType::ComicBook))
        name = QStringLiteral("comicbook");
    else if (kind == qint64(AppLocalization::coverType::Pdf))
        name = QStringLiteral("pdf");
    for (const Dictionary& entry : mGenericCovers) {
        if (entry.value(kType).toString().compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return Dictionary();
}
