// The six localised dialogs of the application object: each localises its
// texts and hands a plain request to the installed dialog service.
#include "base/ZNTBundledApp.h"
#include "core/gui/DialogService.h"

#include <cstdio>

namespace ZNTApplicationLib {

namespace {

// An optional text: empty stays empty (the platform's default), anything
// else is looked up.
QString optionalText(const ZNTBundledApp& app, const QString& key)
{
    // The test comes first because an empty key must not reach the table look-up: the service has
    // to receive an empty text to tell "not given" from a caption to show.
    return key.isEmpty() ? QString() : app.localizedString(key);
}

// Through the installed service; without one (a tool run before the
// interface exists) the texts go to standard error, never lost.
void showAlert(const DialogService::Alert& alert)
{
    if (const auto service = DialogService::installed())
        service->showAlert(alert);
    else
        std::fprintf(stderr, "%s\n%s\n", qPrintable(alert.message), qPrintable(alert.explanation));
}

} // namespace

// Only the message is looked up unconditionally; the explanation and the caption go through
// optionalText(), so an empty one is handed on empty. A message without a table entry appears as
// its own key, which is the English text.
void ZNTBundledApp::localizedDialogAlert(const QString& message, const QString& explanation,
                                         const QString& actionCaption, QObject* window) const
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Stop;
    alert.message = localizedString(message);
    alert.explanation = optionalText(*this, explanation);
    alert.actionCaption = optionalText(*this, actionCaption);
    alert.window = window;
    showAlert(alert);
}

bool ZNTBundledApp::localizedDialogConfirm(const QString& message, const QString& actionCaption,
                                           const QString& cancelCaption, const QString& explanation,
                                           QObject* window) const
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Caution;
    // The captions differ in kind: the cancel caption may be empty and is then passed on empty,
    // while the action caption is always looked up as a key.
    alert.withCancel = true;
    alert.cancelCaption = optionalText(*this, cancelCaption);
    alert.message = localizedString(message);
    alert.explanation = optionalText(*this, explanation);
    alert.actionCaption = localizedString(actionCaption);
    alert.window = window;
    const auto service = DialogService::installed();
    // With no service installed the answer is false, the same as a cancel, so a caller never goes
    // ahead with an action nobody confirmed. Unlike showAlert(), nothing is printed in that case.
    return service && service->confirm(alert);
}

void ZNTBundledApp::localizedDialogErrorCode(qint64 code, const QString& table) const
{
    const QString tableName = table.isEmpty() ? defaultLocalizedTable() : table;
    const QString codeText = QString::number(code);
    // The code's decimal text serves as the key, sign included: -43 is looked up as "-43". A
    // missing entry gives the key back, which is how the next test recognises it; passing a
    // default text here would break that test.
    QString detail = localizedString(codeText, tableName);
    if (detail == codeText) // exact: the table had no entry for the code
        detail = localizedString(QStringLiteral("No further detail is available for this type of error."), tableName);
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Stop;
    // The message is looked up in the caller's table too, not in the default one. A table that
    // lacks it yields the English key, which still contains "^0", so code -43 reads "An error of
    // type -43 has occurred".
    QString message = localizedString(QStringLiteral("An error of type ^0 has occurred"), tableName);
    const qsizetype at = message.indexOf(QLatin1String("^0"));
    // A translation may leave out "^0"; the text is then shown as it stands, without the code.
    // Only the first "^0" is replaced, and 2 is the length of that placeholder.
    if (at >= 0)
        message.replace(at, 2, codeText);
    alert.message = message;
    alert.explanation = detail;
    showAlert(alert);
}

FolderItem ZNTBundledApp::localizedDialogSave(const QString& prompt, const QString& suggestedName,
                                              QObject* window) const
{
    DialogService::FileRequest request;
    request.kind = DialogService::FileDialogKind::Save;
    request.prompt = optionalText(*this, prompt);
    // A file name is not a key, so it skips the tables and reaches the service unchanged.
    request.suggestedName = suggestedName;
    request.window = window;
    const auto service = DialogService::installed();
    // An empty list stands both for a cancel and for no service; either becomes a none FolderItem,
    // which the caller tests with isNull().
    const QStringList chosen = service ? service->chooseFiles(request) : QStringList();
    return chosen.isEmpty() ? FolderItem() : FolderItem(chosen.first());
}

QList<FolderItem> ZNTBundledApp::localizedDialogChooseFile(const QString& prompt, const QString& actionCaption,
                                                           const QString& filter, bool multiple,
                                                           QObject* window, const FolderItem& startIn) const
{
    DialogService::FileRequest request;
    request.kind = DialogService::FileDialogKind::ChooseFiles;
    request.prompt = localizedString(prompt);
    request.actionCaption = optionalText(*this, actionCaption);
    request.filter = filter;
    request.multiple = multiple;
    request.window = window;
    // Without a start folder the request's directory is left untouched, which leaves the choice to
    // the platform.
    if (!startIn.isNull())
        request.directory = startIn.path();
    const auto service = DialogService::installed();
    const QStringList chosen = service ? service->chooseFiles(request) : QStringList();
    QList<FolderItem> result;
    // The first element is appended even after a cancel, so callers may use first() without a size
    // check but must test it with isNull(). Three chosen paths with multiple on give three items;
    // a cancel gives one none item.
    result.append(chosen.isEmpty() ? FolderItem() : FolderItem(chosen.first()));
    // Starts at 1 because the first path is already in the result. With multiple off, further
    // paths from the service are ignored.
    if (multiple)
        for (qsizetype i = 1; i < chosen.size(); ++i)
            result.append(FolderItem(chosen.at(i)));
    return result;
}

FolderItem ZNTBundledApp::localizedDialogChooseFolder(const QString& prompt, const QString& actionCaption,
                                                      QObject* window) const
{
    DialogService::FileRequest request;
    request.kind = DialogService::FileDialogKind::ChooseFolder;
    request.prompt = localizedString(prompt);
    request.actionCaption = optionalText(*this, actionCaption);
    request.window = window;
    const auto service = DialogService::installed();
    const QStringList chosen = service ? service->chooseFiles(request) : QStringList();
    // Takes the first path alone, as the save dialog does; an empty list becomes none.
    return chosen.isEmpty() ? FolderItem() : FolderItem(chosen.first());
}

} // namespace ZNTApplicationLib
