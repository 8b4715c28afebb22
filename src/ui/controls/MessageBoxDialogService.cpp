#include "ui/controls/MessageBoxDialogService.h"

#include <QCoreApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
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

QWidget* parentOf(const QPointer<QObject>& window)
{
    return qobject_cast<QWidget*>(window.data());
}

} // namespace

QMessageBox* MessageBoxDialogService::alertBox(const Alert& alert)
{
    QWidget* parent = parentOf(alert.window);
    auto* box = new QMessageBox(iconFor(alert.icon), QCoreApplication::applicationName(), alert.message,
                                QMessageBox::Ok, parent);
    box->setInformativeText(alert.explanation);
    if (!alert.details.isEmpty())
        box->setDetailedText(alert.details);
    if (!alert.actionCaption.isEmpty())
        box->button(QMessageBox::Ok)->setText(alert.actionCaption);
    if (alert.withCancel) {
        box->addButton(QMessageBox::Cancel);
        if (!alert.cancelCaption.isEmpty())
            box->button(QMessageBox::Cancel)->setText(alert.cancelCaption);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
    }
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

void MessageBoxDialogService::showAlert(const Alert& alert)
{
    const std::unique_ptr<QMessageBox> box(alertBox(alert));
    box->exec();
}

bool MessageBoxDialogService::confirm(const Alert& alert)
{
    Alert withButtons = alert;
    withButtons.withCancel = true;
    const std::unique_ptr<QMessageBox> box(alertBox(withButtons));
    box->exec();
    return box->clickedButton() == box->button(QMessageBox::Ok);
}

DialogService::Answer MessageBoxDialogService::ask(const Alert& alert)
{
    Alert withButtons = alert;
    withButtons.withCancel = true;
    const std::unique_ptr<QMessageBox> box(alertBox(withButtons));
    QAbstractButton* alternate = nullptr;
    if (!alert.alternateCaption.isEmpty())
        alternate = box->addButton(alert.alternateCaption, QMessageBox::ActionRole);
    box->exec();
    if (box->clickedButton() == box->button(QMessageBox::Ok))
        return Answer::Action;
    return alternate && box->clickedButton() == alternate ? Answer::Alternate : Answer::Cancel;
}

QFileDialog* MessageBoxDialogService::fileDialog(const FileRequest& request)
{
    QWidget* parent = parentOf(request.window);
    auto* dialog = new QFileDialog(parent);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (!request.prompt.isEmpty())
        dialog->setWindowTitle(request.prompt);
    switch (request.kind) {
    case FileDialogKind::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(request.suggestedName);
        break;
    case FileDialogKind::ChooseFiles:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!request.filter.isEmpty())
            dialog->setNameFilter(request.filter);
        break;
    case FileDialogKind::ChooseFolder:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!request.actionCaption.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.actionCaption);
    return dialog;
}

QStringList MessageBoxDialogService::chooseFiles(const FileRequest& request)
{
    const std::unique_ptr<QFileDialog> dialog(fileDialog(request));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

std::optional<QColor> MessageBoxDialogService::chooseColor(const ColorRequest& request)
{
    const QColor chosen = QColorDialog::getColor(request.initial, parentOf(request.window), request.prompt);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}
