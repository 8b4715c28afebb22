// LibraryViewerWind: the references list of the selected books, saved as an
// RTF file or put on the clipboard. The books are read in full on a reader
// of the library and the citation engine runs on a worker: the window never
// waits for either; a failure of the engine is shown.
#include "ui/library/LibraryViewerWind.h"

#include "base/ZNTBundledApp.h"
#include "services/AppCitation.h"
#include "core/Pair.h"
#include "core/FileUtilities.h"
#include "core/RtfReader.h"
#include "core/Variant.h"
#include "core/WorkerCall.h"
#include "core/gui/DialogService.h"
#include "database/records/AppDatabaseSettings.h"
#include "ui/controls/ZNTViewableItemCollector.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QString localized(const char* key)
{
    return ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QString::fromUtf8(key));
}

void pp_alert(const QString& message, const QString& explanation, QWidget* window)
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Caution;
    alert.message = message;
    alert.explanation = explanation;
    alert.window = window;
    if (auto dialogs = DialogService::installed())
        dialogs->showAlert(alert);
}

} // namespace

QString LibraryViewerWind::referencesFileName(const QString& libraryName, const QString& style)
{
    return libraryName + u'.' + style + QStringLiteral(".rtf");
}

void LibraryViewerWind::pp_ReferencesListCreate(const QVariant& request)
{
    if (!mCurBooksContainer || !mLibraryDB || mCurBooksContainer->selectedCount() <= 0)
        return;
    QString style = request.toString();
    bool toClipboard = false;
    if (Pair::isPair(request)) {
        const Pair pair = request.value<Pair>();
        style = pair.left.toString();
        toClipboard = pair.right.toBool();
    }
    if (style.isEmpty())
        return;
    QString target;
    if (!toClipboard) {
        const auto settings = mLibraryDB->dbSettings();
        DialogService::FileRequest save;
        save.kind = DialogService::FileDialogKind::Save;
        save.suggestedName = referencesFileName(settings ? settings->customName() : QString(), style);
        save.window = this;
        const auto dialogs = DialogService::installed();
        const QStringList chosen = dialogs ? dialogs->chooseFiles(save) : QStringList();
        if (chosen.isEmpty())
            return;
        target = chosen.first();
    }
    // Read in full on a reader, in selection order.
    QList<AppBookRef> books;
    for (const ZNTViewableItemRef& item : mCurBooksContainer->itemsSelected())
        if (const AppBookRef book = std::dynamic_pointer_cast<AppBook>(item))
            books.append(book);
    if (books.isEmpty())
        return;
    pp_readBooksInFull(books, [this, style, target](const QList<AppBookRef>& full) {
        if (full.isEmpty())
            return;
        AppCitation().bookCitationAsync(full, style, this, [this, target](const AppCitation::Result& result) {
            pp_referencesReady(result.rtf, result.reason, target);
        });
    });
}

void LibraryViewerWind::pp_referencesReady(const QString& rtf, const QString& reason, const QString& target)
{
    if (rtf.isEmpty()) {
        pp_alert(localized("The references could not be made."), reason, this);
        return;
    }
    if (target.isEmpty()) {
        auto* data = new QMimeData;
        const QByteArray bytes = rtf.toLatin1();    // RTF is 7-bit text
        data->setData(QStringLiteral("text/rtf"), bytes);
        data->setData(QStringLiteral("application/rtf"), bytes);
        data->setText(RtfReader::toPlainText(rtf));
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    // Saved on a worker; a failure is shown when it is known.
    const QByteArray bytes = rtf.toLatin1();
    runOnWorker(
        this,
        [target, bytes] {
            QString error;
            return ZNTCoreLib::zntSaveFile(FolderItem(target), bytes, &error) ? QString() : error;
        },
        [this](const QString& error) {
            if (!error.isNull())
                pp_alert(localized("The references could not be saved."), error, this);
        });
}
