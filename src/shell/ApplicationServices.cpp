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

namespace {

// What the steps replaced, put back in reverse order.
class InstalledServices final : public ApplicationServices {
public:
    InstalledServices(const ZNTApplicationLib::ZNTBundledApp& application, std::shared_ptr<DialogService> dialogs)
    {
        if (!dialogs)
            dialogs = std::make_shared<MessageBoxDialogService>();
        mPictures = installPictureService(std::make_shared<QtPictureService>());
        mDialogs = DialogService::install(dialogs);
        mErrors = installErrorReportSink(std::make_shared<ErrorReportPresenter>(std::move(dialogs)));
        AppFileTypes::initialize();
        AppBookReaders::installStandardReaders();   // before any worker makes a book record
        mEnvironment = AppModelEnvironment::install(std::make_shared<const AppModelEnvironment>(application));
    }

    ~InstalledServices() override
    {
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
