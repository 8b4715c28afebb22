#include "ui/controls/MessageBoxDialogService.h"

#include "ui/controls/ScreenFit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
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

// The window an alert belongs to: its own, else the one the person is in
// (the active window, else the last one shown of the program's windows).
QWidget* ownerOf(QWidget* parent)
{
    if (parent)
        return parent->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* owner = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Window && !qobject_cast<QMessageBox*>(top))
            owner = top;
    return owner;
}

// A message or an explanation the box shows whole: a few short lines. A
// longer one (a list of eighty files, a title of pages) would make the box
// taller than the screen: its first lines stay, and the whole of it goes to
// the details, which scroll.
constexpr int kShownLines = 5;
constexpr int kShownLineLength = 160;
constexpr int kShownLength = kShownLines * kShownLineLength;

struct ShownText {
    QString shown;
    bool cut = false;                                // the whole goes to the details
};

// A word longer than a line may be (a name of letters only) runs past the
// box: it may break after every so many letters, as it shows.
constexpr int kLongestUnbrokenRun = 40;

QString breakable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    int run = 0;
    for (const QChar c : text) {
        run = c.isLetterOrNumber() || c.isMark() || c.isSurrogate() ? run + 1 : 0;  // the toolkit breaks at the others
        if (run > kLongestUnbrokenRun && !c.isLowSurrogate() && !c.isMark()) {
            out += QChar(0x200B);                    // zero width space: a place to break, unseen
            run = 1;
        }
        out += c;
    }
    return out;
}

ShownText shownText(const QString& text)
{
    const QStringList lines = text.split(u'\n');
    if (lines.size() <= kShownLines && text.size() <= kShownLength)
        return {breakable(text), false};
    QStringList first;
    for (const QString& line : lines.mid(0, kShownLines - 1))
        first << breakable(line.size() > kShownLineLength ? line.left(kShownLineLength - 1) + QChar(0x2026) : line);
    first << QString(QChar(0x2026));
    return {first.join(u'\n'), true};
}

} // namespace

QMessageBox* MessageBoxDialogService::alertBox(const Alert& alert)
{
    QWidget* parent = parentOf(alert.window);
    const ShownText message = shownText(alert.message);
    const ShownText explanation = shownText(alert.explanation);
    auto* box = new QMessageBox(iconFor(alert.icon), QCoreApplication::applicationName(), message.shown,
                                QMessageBox::Ok, parent);
    box->setInformativeText(explanation.shown);
    QStringList details;
    if (message.cut)
        details << alert.message;
    if (explanation.cut)
        details << alert.explanation;
    if (!alert.details.isEmpty())
        details << alert.details;
    if (!details.isEmpty())
        box->setDetailedText(details.join(QStringLiteral("\n\n")));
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
    // Centred over its window each time its size settles as it shows; left
    // to the toolkit, an alert without a parent lands in a corner.
    ScreenFit::keepCentredOver(box, ownerOf(parent));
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
    QAbstractButton* other = nullptr;
    if (!alert.alternateCaption.isEmpty())
        alternate = box->addButton(alert.alternateCaption, QMessageBox::ActionRole);
    if (alternate && !alert.otherCaption.isEmpty())
        other = box->addButton(alert.otherCaption, QMessageBox::ActionRole);
    box->exec();
    if (box->clickedButton() == box->button(QMessageBox::Ok))
        return Answer::Action;
    if (other && box->clickedButton() == other)
        return Answer::Other;
    return alternate && box->clickedButton() == alternate ? Answer::Alternate : Answer::Cancel;
}

namespace {

// The folder the last file dialog answered (event-loop thread only).
QString& lastFolderUsed()
{
    static QString folder;
    return folder;
}

} // namespace

QString MessageBoxDialogService::startFolder()
{
    if (const QString& last = lastFolderUsed(); !last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QFileDialog* MessageBoxDialogService::fileDialog(const FileRequest& request)
{
    QWidget* parent = parentOf(request.window);
    auto* dialog = new QFileDialog(parent);
    dialog->setDirectory(startFolder());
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
    if (!request.directory.isEmpty())
        dialog->setDirectory(request.directory);
    return dialog;
}

QStringList MessageBoxDialogService::chooseFiles(const FileRequest& request)
{
    const std::unique_ptr<QFileDialog> dialog(fileDialog(request));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog->selectedFiles();
    if (!chosen.isEmpty()) {
        const QFileInfo first(chosen.first());
        lastFolderUsed() = request.kind == FileDialogKind::ChooseFolder && first.isDir() ? first.absoluteFilePath()
                                                                                          : first.absolutePath();
    }
    return chosen;
}

std::optional<QColor> MessageBoxDialogService::chooseColor(const ColorRequest& request)
{
    const QColor chosen = QColorDialog::getColor(request.initial, parentOf(request.window), request.prompt);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}
