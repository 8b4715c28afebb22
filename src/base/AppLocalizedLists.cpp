#include "base/AppLocalizedLists.h"

#include "base/ZNTBundledApp.h"

#include <QLocale>

namespace {

const QString kEntryType = QStringLiteral("type");
const QString kLabel = QStringLiteral("label");
const QString kLanguages = QStringLiteral("languages");

bool sameText(const QVariant& stored, const QString& text)
{
    return stored.toString().compare(text, Qt::CaseInsensitive) == 0;
}

} // namespace

QString AppLocalizedLists::twoLetterLanguageCode(const QString& code)
{
    const QString primary = code.trimmed().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    if (primary.size() == 2)
        return primary;
    if (primary.size() != 3)
        return QString();
    const QLocale::Language language = QLocale::codeToLanguage(primary, QLocale::ISO639Part2);
    return language == QLocale::AnyLanguage ? QString() : QLocale::languageToCode(language, QLocale::ISO639Part1);
}

AppLocalizedLists::AppLocalizedLists()
    : AppLocalizedLists(ZNTApplicationLib::ZNTBundledApp::shared().preferredLanguages().value(0))
{
}

AppLocalizedLists::AppLocalizedLists(const QString& language)
{
    const auto& app = ZNTApplicationLib::ZNTBundledApp::shared();
    const QString name = QStringLiteral("localizablelists");
    const QString type = QStringLiteral("plist");
    FolderItem file = app.resourceLocalized(name, type, QString(), language);
    if (file.isNull())
        file = app.resourceLocalized(name, type, QString(), QStringLiteral("en"));
    p_load(file);
    if (!isValid())
        return;
    const QStringList entryKeys = {kEntryType, kLabel};
    mBookTypes = p_dictionaryList(QStringLiteral("bookTypes"), entryKeys);
    for (const Dictionary& entry : mBookTypes) {
        const QString code = entry.value(kEntryType).toString();
        const QString label = entry.value(kLabel).toString();
        // The first entry of a label or code wins, as in the list.
        if (!mBookTypeByLabel.contains(label.toCaseFolded()))
            mBookTypeByLabel.insert(label.toCaseFolded(), code);
        if (!mBookLabelByType.contains(code.toCaseFolded()))
            mBookLabelByType.insert(code.toCaseFolded(), label);
    }
    mAccPeriods = p_dictionaryList(QStringLiteral("accrualPeriodicity"), entryKeys);
    mAccPolicies = p_dictionaryList(QStringLiteral("accrualPolicy"), entryKeys);
    mQueryKeys = p_dictionaryList(QStringLiteral("queryKeys"), {kEntryType});
    if (mData.hasKey(kLanguages) && p_languages().isNull())
        p_logSkipped(QStringLiteral("\"languages\" is not a dictionary"));
}

QStringList AppLocalizedLists::p_labels(const QList<Dictionary>& list)
{
    QStringList labels;
    for (const Dictionary& entry : list)
        labels.append(entry.value(kLabel).toString());
    return labels;
}

QString AppLocalizedLists::p_translate(const QList<Dictionary>& list, const QString& matchKey,
                                       const QString& returnKey, const QString& argument)
{
    for (const Dictionary& entry : list) {
        if (sameText(entry.value(matchKey), argument))
            return entry.value(returnKey).toString();
    }
    return argument;
}

QStringList AppLocalizedLists::bookTypes() const { return p_labels(mBookTypes); }
QStringList AppLocalizedLists::accrualPolicies() const { return p_labels(mAccPolicies); }
QStringList AppLocalizedLists::accrualPeriodicities() const { return p_labels(mAccPeriods); }

QString AppLocalizedLists::bookTypeForLabel(const QString& label) const
{
    return mBookTypeByLabel.value(label.toCaseFolded(), label);
}

QString AppLocalizedLists::bookLabelForType(const QString& type) const
{
    return mBookLabelByType.value(type.toCaseFolded(), type);
}

bool AppLocalizedLists::hasBookType(const QString& type) const
{
    return mBookLabelByType.contains(type.toCaseFolded());
}

QString AppLocalizedLists::accrualPeriodTypeForLabel(const QString& label) const { return p_translate(mAccPeriods, kLabel, kEntryType, label); }
QString AppLocalizedLists::accrualPeriodLabelForType(const QString& type) const { return p_translate(mAccPeriods, kEntryType, kLabel, type); }
QString AppLocalizedLists::accrualPolicyTypeForLabel(const QString& label) const { return p_translate(mAccPolicies, kLabel, kEntryType, label); }
QString AppLocalizedLists::accrualPolicyLabelForType(const QString& type) const { return p_translate(mAccPolicies, kEntryType, kLabel, type); }

Dictionary AppLocalizedLists::p_languages() const
{
    if (!isValid())
        return Dictionary();
    return Dictionary::fromVariant(mData.value(kLanguages));
}

QStringList AppLocalizedLists::languages() const
{
    QStringList names;
    for (const QVariant& name : p_languages().values())
        names.append(name.toString());
    return names;
}

QString AppLocalizedLists::longLanguageName(const QString& code) const
{
    const Dictionary languages = p_languages();
    QVariant name = languages.value(code); // the dictionary ignores the letter case of keys
    if (!name.isValid()) {
        // One language has one name, whichever form of its code was stored.
        const QString shortCode = twoLetterLanguageCode(code);
        if (!shortCode.isEmpty())
            name = languages.value(shortCode);
    }
    return name.isValid() ? name.toString() : code;
}

QString AppLocalizedLists::abbreviatedLanguageName(const QString& name) const
{
    for (const auto& [code, value] : p_languages()) {
        if (sameText(value, name))
            return code.toString();
    }
    return name;
}

std::shared_ptr<AppLocalizedQueryKey> AppLocalizedLists::queryKeyForDataType(const QString& dataType) const
{
    static const QStringList kDataTypes = {QStringLiteral("datetype"), QStringLiteral("stringtype"),
                                           QStringLiteral("numerictype")};
    if (!kDataTypes.contains(dataType, Qt::CaseInsensitive))
        return nullptr;
    for (const Dictionary& entry : mQueryKeys) {
        if (sameText(entry.value(kEntryType), dataType))
            return std::make_shared<AppLocalizedQueryKey>(entry);
    }
    return nullptr;
}
