/*
 * Installs the services the program runs on (pictures, dialogs, error reports, file types, book
 * readers, model environment) and returns an object that holds what they replaced. Destroying that
 * object puts the former services back, so the caller keeps it for as long as the services are
 * needed. Where two such objects overlap, the later one has to go first, or it would put back
 * services the earlier one has already withdrawn.
 */
#include "shell/ApplicationServices.h"

#include "base/AppFileTypes.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/PictureService.h"
#include "core/gui/ErrorReportPresenter.h"
#include "core/gui/QtPictureService.h"
#include "model/book/AppBookReaders.h"
#include "model/book/AppModelEnvironment.h"
#include "ui/controls/MessageBoxDialogService.h"

#include <QtGlobal>
#include <cstdio>

namespace {

// FOLVANE_DIALOG_PROBE's dialogs: each request is a line on standard output
// ("alert: <message> | <explanation>"), answered at once as a cancel, so a
// test that runs the real program without a person sees what it was asked.
class DialogProbe final : public DialogService {
public:
    void showAlert(const Alert& alert) override { p_print("alert", alert.message, alert.explanation); }
    bool confirm(const Alert& alert) override
    {
        p_print("confirm", alert.message, alert.explanation);
        return false;
    }
    Answer ask(const Alert& alert) override
    {
        p_print("ask", alert.message, alert.explanation);
        return Answer::Cancel;
    }
    QStringList chooseFiles(const FileRequest& request) override
    {
        p_print("choose", request.prompt, QString());
        return {};
    }

private:
    static void p_print(const char* kind, const QString& message, const QString& explanation)
    {
        // A line break inside a text becomes a space, so one request stays one line: message
        // "A\nB" with no explanation prints "alert: A B | ".
        QString line = message + QStringLiteral(" | ") + explanation;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stdout, "%s: %s\n", kind, line.toLocal8Bit().constData());
        // Output to a pipe is buffered, so without the flush a waiting test would not see the line
        // yet.
        std::fflush(stdout);
    }
};

// What the steps replaced, put back in reverse order.
class InstalledServices final : public ApplicationServices {
public:
    InstalledServices(const ZNTApplicationLib::ZNTBundledApp& application, std::shared_ptr<DialogService> dialogs)
    {
        // Dialogs passed in by the caller win over the variable, which only has to be set, even to
        // nothing. Message boxes are the last choice.
        if (!dialogs && qEnvironmentVariableIsSet("FOLVANE_DIALOG_PROBE"))
            dialogs = std::make_shared<DialogProbe>();
        if (!dialogs)
            dialogs = std::make_shared<MessageBoxDialogService>();
        mPictures = installPictureService(std::make_shared<QtPictureService>());
        mDialogs = DialogService::install(dialogs);
        // Error reports go through the same dialogs as the rest of the program. The pointer is
        // moved away here, so this has to remain its last use.
        mErrors = installErrorReportSink(std::make_shared<ErrorReportPresenter>(std::move(dialogs)));
        AppFileTypes::initialize();
        AppBookReaders::installStandardReaders();   // before any worker makes a book record
        mEnvironment = AppModelEnvironment::install(std::make_shared<const AppModelEnvironment>(application));
    }

    ~InstalledServices() override
    {
        // File types and book readers have no saved state and stay as they were set up.
        AppModelEnvironment::install(mEnvironment);
        installErrorReportSink(mErrors);
        DialogService::install(mDialogs);
        installPictureService(mPictures);
    }

private:
    PictureServiceRef mPictures;
    std::shared_ptr<DialogService> mDialogs;
    std::shared_ptr<ErrorReportSink> mErrors;
    std::shared_ptr<const AppModelEnvironment> mEnvironment;
};

} // namespace

std::unique_ptr<ApplicationServices> installApplicationServices(const ZNTApplicationLib::ZNTBundledApp& application,
                                                                std::shared_ptr<DialogService> dialogs)
{
    return std::make_unique<InstalledServices>(application, std::move(dialogs));
}

std::unique_ptr<ApplicationServices> installApplicationServices()
{
    return installApplicationServices(ZNTApplicationLib::ZNTBundledApp::shared());
}
