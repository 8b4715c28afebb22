#pragma once
// AppLocalizedLists: the vocabularies the library stores as codes and shows
// in the user's language: book types, accrual periodicities and policies of
// collections, language names by code, and the conditions of the advanced
// search. Read once from the localised resource "localizablelists.plist" of
// one language, or of "en" when that language has none:
//
//   "bookTypes", "accrualPeriodicity", "accrualPolicy":
//        arrays of {"type": code, "label": text in this language}
//   "queryKeys": array of {"type", "symbols", "keywords"} (AppLocalizedQueryKey)
//   "languages": dictionary from language code to the language's name
//
// The interface language is the first of ZNTBundledApp's preferred languages
// (the system's unless a test sets them), the one the localised texts follow.
// Stored values are the codes and a label is only for showing: the codes are
// the same in every language, the labels are not, so a value taken to its
// label and back comes back as another text once the language has changed.
//
// Every comparison ignores letter case; what comes back is the text as the
// resource writes it, or the argument unchanged when nothing matches (also
// when no resource was found). Entries without "type" or "label" are skipped
// and logged (see AppListResource). Status NoResource when no resource exists.
// The application object makes one at start-up; read-only afterwards and
// read from worker threads too.

#include "base/AppListResource.h"
#include "base/AppLocalizedQueryKey.h"

#include <QHash>
#include <memory>

class AppLocalizedLists : public AppListResource {
public:
    AppLocalizedLists();                                   // the interface language
    explicit AppLocalizedLists(const QString& language);   // a language code, "en" as fall-back

    QStringList bookTypes() const;                         // the labels, in resource order
    QStringList accrualPolicies() const;
    QStringList accrualPeriodicities() const;

    QString bookTypeForLabel(const QString& label) const;
    QString bookLabelForType(const QString& type) const;
    // Whether an entry has this code. The codes are the same in every
    // language's list, so the answer does not depend on the language.
    bool hasBookType(const QString& type) const;
    QString accrualPeriodTypeForLabel(const QString& label) const;
    QString accrualPeriodLabelForType(const QString& type) const;
    QString accrualPolicyTypeForLabel(const QString& label) const;
    QString accrualPolicyLabelForType(const QString& type) const;

    QStringList languages() const;                         // the names, in the resource's order
    // The name of a stored language code: the one place that turns a code
    // into what a window, report or web page shows. A code the table lacks
    // in that form is looked up by its two-letter form ("deu", "ger",
    // "de-DE" and "de" all give German's name); else the code unchanged.
    QString longLanguageName(const QString& code) const;
    QString abbreviatedLanguageName(const QString& name) const; // the code, or the name
    // The two-letter code of a language stored in another form: a tag with a
    // region or script ("de-DE", "pt_BR") or a three-letter code of either
    // kind ("deu", "ger"), as book files and other programs write them.
    // Empty when the code names no language.
    static QString twoLetterLanguageCode(const QString& code);

    // The entry for "datetype", "stringtype" or "numerictype"; none for any
    // other data type or when the list has no such entry.
    std::shared_ptr<AppLocalizedQueryKey> queryKeyForDataType(const QString& dataType) const;

private:
    // The first entry whose matchKey equals argument gives its returnKey.
    static QString p_translate(const QList<Dictionary>& list, const QString& matchKey, const QString& returnKey,
                               const QString& argument);
    static QStringList p_labels(const QList<Dictionary>& list);
    Dictionary p_languages() const;                        // null when absent or not a dictionary

    QList<Dictionary> mBookTypes;
    // The book types by label and by code (letter case folded), the first
    // entry winning: the quick search and every book's type code ask them.
    QHash<QString, QString> mBookTypeByLabel;
    QHash<QString, QString> mBookLabelByType;
    QList<Dictionary> mAccPolicies;
    QList<Dictionary> mAccPeriods;
    QList<Dictionary> mQueryKeys;
};
