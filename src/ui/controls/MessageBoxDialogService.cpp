#include "ui/controls/MessageBoxDialogService.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <memory>

namespace {

QMessageBox::Icon iconFor(DialogService::AlertIcon icon)
{
    switch (icon) {
    case DialogService::AlertIcon::Stop: return QMessageBox::Critical;
    case DialogService::AlertIcon::Caution: return QMessageBox::Warning;
    case DialogService::AlertIcon::Note: return QMessageBox::Information;
    }
    return QMessageBox::Critical;
}

} // namespace

QMessageBox* MessageBoxDialogService::alertBox(const Alert& alert)
{
    auto* box = new QMessageBox(iconFor(alert.icon), QCoreApplication::applicationName(), alert.message,
                                QMessageBox::Ok);
    box->setInformativeText(alert.explanation);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void MessageBoxDialogService::showAlert(const Alert& alert)
{
    const std::unique_ptr<QMessageBox> box(alertBox(alert));
    box->exec();
}
