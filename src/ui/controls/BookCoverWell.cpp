/*
 * Builds the well's context menu and carries out the chosen item. Each command travels in the
 * action's data, as a plain string such as "copy" or as a Pair for an export, so the dispatch does
 * not depend on translated captions. contextMenuEvent joins the two halves: it fills a menu, pops
 * it up and hands the choice to contextualMenuAction.
 */
#include "ui/controls/BookCoverWell.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "core/gui/PictureDecoding.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

namespace {

bool clipboardHoldsPicture()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

} // namespace

BookCoverWell::BookCoverWell(QWidget* parent)
    : ZNTImageWell(parent)
{
    // With this policy Qt delivers a context menu request to contextMenuEvent.
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

bool BookCoverWell::constructContextualMenu(QMenu* menu)
{
    const bool hasPicture = !image().isNull();
    const auto add = [menu](const QString& key, const QVariant& tag) {
        QAction* action = menu->addAction(localizedText(key));
        action->setData(tag);
        return action;
    };
    if (hasPicture) {
        if (!readOnly)
            add(QStringLiteral("Cut"), QStringLiteral("cut"));
        add(QStringLiteral("Copy"), QStringLiteral("copy"));
    }
    if (!readOnly) {
        if (clipboardHoldsPicture())
            add(QStringLiteral("Paste"), QStringLiteral("paste"));
        if (hasPicture)
            add(QStringLiteral("Delete"), QStringLiteral("clear"));
        // With no picture in the well or on the clipboard this separator comes first; QMenu by
        // default does not show a leading one.
        menu->addSeparator();
        add(QStringLiteral("Browse\u2026"), QStringLiteral("browse"));
    }
    if (hasPicture) {
        menu->addSeparator();
        QMenu* exportMenu = menu->addMenu(localizedText(QStringLiteral("Export")));
        const std::pair<const char*, const char*> formats[] = {
            {"PNG", "public.png"}, {"JPEG", "public.jpeg"}, {"TIFF", "public.tiff"}, {"BMP", "com.microsoft.bmp"}};
        for (const auto& [caption, type] : formats) {
            QAction* action = exportMenu->addAction(QString::fromLatin1(caption));
            action->setData(Pair(QStringLiteral("export"), QString::fromLatin1(type)).toVariant());
        }
    }
    return !menu->actions().isEmpty();
}

bool BookCoverWell::contextualMenuAction(QAction* item)
{
    // A null item does nothing and still counts as handled.
    if (!item)
        return true;
    const QVariant tag = item->data();
    // Export items are told apart by their Pair before the tag is read as a string: JPEG carries
    // ("export", "public.jpeg") and ends in onExportCover("public.jpeg").
    if (Pair::isPair(tag)) {
        const Pair pair = tag.value<Pair>();
        if (pair.left.toString() == QLatin1String("export"))
            onExportCover(pair.right.toString());
        return true;
    }
    const QString command = tag.toString();
    if (command == QLatin1String("browse"))
        pp_browse();
    else if (command == QLatin1String("copy"))
        copy();
    else if (command == QLatin1String("cut"))
        cut();
    else if (command == QLatin1String("clear"))
        clear();
    else if (command == QLatin1String("paste"))
        paste();
    return true;
}

void BookCoverWell::onExportCover(const QString& format)
{
    if (exportCoverHandler)
        exportCoverHandler(*this, format);
}

void BookCoverWell::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // The actions belong to this local menu, so the choice is carried out before it goes out of
    // scope.
    if (constructContextualMenu(&menu))
        contextualMenuAction(ZNTMenuPopup::popUp(&menu, event->globalPos()));
    // Accepted even when no menu was shown, so that the request does not pass on to the parent
    // widget.
    event->accept();
}

void BookCoverWell::pp_browse()
{
    // The menu leaves this command out when read-only, but contextualMenuAction is public and can
    // be given such an item at any time.
    if (readOnly)
        return;
    const QList<FolderItem> files = ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogChooseFile(
        QStringLiteral("Choose a picture to use as cover for this book"), QString(),
        supportedImageTypes().join(QLatin1Char(';')), false, window());
    if (files.isEmpty() || files.first().isNull() || !files.first().isFile())
        return;
    const QImage picture = ZNTCoreLib::zntPictureFromPath(files.first().path());
    if (!picture.isNull())
        setImage(picture);
}
