/*
 * Runs an export as one or two passes through exportRound, each a worker step that returns a Round
 * by value and a follow-up that receives it. The follow-up either reports to done or asks the
 * question and calls exportRound again with replace set. That flag skips the existence test, so
 * the second pass cannot ask again and the recursion ends there.
 */
#include "ui/shared/FormFileExport.h"

#include "base/ZNTBundledApp.h"
#include "core/WorkerCall.h"

#include <QPointer>
#include <QWidget>

namespace {

struct Round {
    bool exists = false;                             // a file of that name is there: ask first
    QString name;
    FolderItem written;
    QString failure;                                 // why it was not written
};

void exportRound(QWidget* parent, const AppExchangeFile::Form& form, const FolderItem& chosen, bool replace,
                 std::function<void(const FormFileExportOutcome&)> done)
{
    // Without a parent the application object serves as context for the call.
    QObject* context = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    runOnWorker(
        context,
        [form, chosen, replace] {
            const FolderItem folder = AppExchangeFile::exportFolder(chosen);
            const FolderItem target = AppExchangeFile::targetFile(form, folder);
            // A null target skips the question and goes on to write(), which is given
            // round.failure to fill with the reason.
            if (!replace && !target.isNull() && target.exists())
                return Round{true, target.name(), FolderItem(), QString()};
            Round round;
            round.written = AppExchangeFile::write(form, folder, &round.failure);
            return round;
        },
        [parent = QPointer<QWidget>(parent), hadParent = parent != nullptr, form, chosen,
         done](const Round& round) {
            // hadParent tells a parent destroyed meanwhile from one never given: the first drops
            // the result without calling done, the second still reports it.
            if (hadParent && !parent)
                return;
            if (!round.exists) {
                if (done)
                    done({round.written, false, round.failure});
                return;
            }
            ZNTApplicationLib::ZNTBundledApp& app = ZNTApplicationLib::ZNTBundledApp::shared();
            // A missing parent short-circuits the test, so no dialog opens and the outcome is
            // reported as cancelled.
            const bool replace = parent
                && app.localizedDialogConfirm(
                       ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
                           app.localizedString(
                               QStringLiteral("A file named '^0' already exists. Do you want to replace it?")),
                           {round.name}),
                       app.localizedString(QStringLiteral("Replace")), app.localizedString(QStringLiteral("Cancel")),
                       QString(), parent);
            if (replace)
                exportRound(parent, form, chosen, true, done);
            else if (done)
                done({FolderItem(), true, QString()});
        });
}

} // namespace

void exportFormFile(QWidget* parent, const AppExchangeFile::Form& form, const FolderItem& chosen,
                    std::function<void(const FormFileExportOutcome&)> done)
{
    exportRound(parent, form, chosen, false, std::move(done));
}
