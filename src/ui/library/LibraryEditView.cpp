/*
 * Lays out the pane for a library's icon, name and description, fills it from the library's
 * settings and stores the edits back. setSource() loads the controls, pp_save() hands their
 * contents to saveLibraryInfo(), and its callback closes the pane or lets the person try again.
 * The two picture helpers are static and need no pane.
 */
#include "ui/library/LibraryEditView.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "library/AppDatabase.h"
#include "services/AppImageExport.h"
#include "core/Variant.h"
#include "core/gui/PictureUtilities.h"
#include "database/records/AppDatabaseSettings.h"
#include "ui/controls/BookCoverWell.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

LibraryEditView::LibraryEditView(QWidget* parent)
    : ZNTContainerControl(parent)
{
    // The size comes before the locks and geometries, which are laid out for it: the text fields
    // end at 160 + 344 = 504, 20 short of the 524 width, and the description at 115 + 195 = 310,
    // 20 short of the 330 height.
    resize(kDesignSize);
    mLocks = ZNTControlLocks::of(this);
    using L = ZNTControlLocks;
    const auto labelFor = [this](const char* key, const QRect& bounds) {
        auto* label = new QLabel(localizedText(key), this);
        label->setGeometry(bounds);
        label->setStyleSheet(QStringLiteral("color: white;"));
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        return label;
    };
    mLabelDescription = labelFor("Description", QRect(160, 83, 190, 20));
    mLocks->setLocks(mLabelDescription, L::left | L::top | L::right);
    mLabelName = labelFor("Name", QRect(160, 20, 190, 20));
    mLocks->setLocks(mLabelName, L::left | L::top | L::right);

    mTextDBDescription = new QTextEdit(this);
    mTextDBDescription->setGeometry(160, 115, 344, 195);
    mTextDBDescription->setAcceptRichText(true);
    mTextDBDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mLocks->setLocks(mTextDBDescription, L::left | L::top | L::right | L::bottom);

    mTextDBName = new QLineEdit(this);
    mTextDBName->setGeometry(160, 49, 344, 22);
    mTextDBName->setFrame(false);
    mLocks->setLocks(mTextDBName, L::left | L::top | L::right);

    mBtnEdit = new QPushButton(localizedText("Save"), this);
    mBtnEdit->setGeometry(20, 290, 128, 20);
    mLocks->setLocks(mBtnEdit, L::left | L::bottom);
    mBtnClose = new QPushButton(localizedText("Close"), this);
    mBtnClose->setGeometry(20, 258, 128, 20);
    mLocks->setLocks(mBtnClose, L::left | L::bottom);
    // Keeps Return in the name field from pressing a button when the pane sits in a dialog.
    for (QPushButton* button : {mBtnEdit, mBtnClose}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    mLibraryIcon = new BookCoverWell(this);
    mLibraryIcon->setGeometry(20, 20, 128, 128);
    mLibraryIcon->dragEnabled = false;
    mLibraryIcon->readOnly = false;
    mLibraryIcon->setNoImageBackdrop(genericLibraryPicture(mLibraryIcon->size()));
    mLocks->setLocks(mLibraryIcon, L::left | L::top);

    // Tab starts at the description, although the name stands above it.
    setTabOrder(mTextDBDescription, mTextDBName);
    setTabOrder(mTextDBName, mBtnEdit);
    setTabOrder(mBtnEdit, mBtnClose);
    setTabOrder(mBtnClose, mLibraryIcon);

    connect(mBtnEdit, &QPushButton::clicked, this, [this] { pp_save(); });
    connect(mBtnClose, &QPushButton::clicked, this, [this] { pp_close(); });
    // mmDB is read when the export runs, so a later setSource() is followed.
    mLibraryIcon->exportCoverHandler = [this](BookCoverWell&, const QString& format) {
        // The stored icon, not what the well shows now.
        AppImageExport::bookImageExport(objectVariant(mmDB), format, window());
    };
}

QImage LibraryEditView::genericLibraryPicture(const QSize& size)
{
    // Decoded and scaled once per resource file and size: every overview
    // and editor shows it, and opening one must not wait on it.
    static QHash<QString, QImage> made;              // event-loop thread only
    const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().resource(
        QStringLiteral("genericlibrary"), QStringLiteral("png"), QString());
    if (file.isNull())
        return QImage();
    // The size is part of the key, as in "<path>@128x128", so wells of different sizes don't share
    // a scaled picture.
    const QString key = file.path() + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height());
    auto found = made.find(key);
    // Whatever the decoding gives is kept for the life of the process, so the file is read once
    // per key.
    if (found == made.end())
        found = made.insert(key, ZNTCoreLib::zntPictureScaled(QImage(file.path()), size.width(), size.height()));
    return *found;
}

QImage LibraryEditView::libraryIcon(const AppDatabaseRef& library)
{
    const auto settings = library ? library->dbSettings() : nullptr;
    if (!settings)
        return QImage();
    const QVariant icon = settings->icon();
    // The type must match exactly: a value of another type counts as no icon and is not converted.
    return icon.metaType() == QMetaType::fromType<QImage>() ? icon.value<QImage>() : QImage();
}

void LibraryEditView::setSource(const AppDatabaseRef& library)
{
    // Taken over even when null or without settings; the controls then keep what they showed, and
    // a save has nothing to store.
    mmDB = library;
    const auto settings = library ? library->dbSettings() : nullptr;
    if (!settings)
        return;
    mLibraryIcon->readOnly = false;
    mLibraryIcon->setImage(libraryIcon(library));
    // The same libraryName() that saveLibraryInfo() compares with, so an untouched field is
    // recognised as unchanged.
    mTextDBName->setText(library->libraryName());
    mTextDBDescription->setPlainText(settings->description());
}

void LibraryEditView::saveLibraryInfo(const AppDatabaseRef& library, const QImage& wellPicture, const QString& name,
                                      const QString& description, QObject* context, std::function<void(bool)> done)
{
    const std::shared_ptr<AppDatabaseSettings> settings = library ? library->dbSettings() : nullptr;
    if (!settings) {
        // Here done runs before this call returns, so callers must have their state ready first.
        done(true);                                  // nothing to store
        return;
    }
    // An empty picture skips the scaling and becomes an invalid QVariant below, which clears the
    // stored icon.
    const QImage icon = wellPicture.isNull() ? QImage() : ZNTCoreLib::zntPictureScaled(wellPicture, 128, 128);
    settings->setIcon(icon.isNull() ? QVariant() : QVariant::fromValue(icon));
    // The name shown is the library's (its folder's while none of its own is
    // stored): kept as it is, it stays unstored, following the folder.
    if (name != library->libraryName())
        settings->setCustomName(name);
    // All three values are set before the write starts, so the file gets them together. The
    // callback holds the settings too, which keeps them alive until it has run or is dropped.
    settings->setDescription(description);
    // A save that fails is reported by the settings writer, in words.
    AppDatabaseSettings::writeInBackground(settings, context,
                                           [settings, done = std::move(done)](bool written) { done(written); });
}

void LibraryEditView::pp_save()
{
    // One save at a time: a second call while the first is on its worker does nothing.
    if (mSaving)
        return;
    // Set before the call, since done may run within it; set afterwards, the flag would stay true
    // and block later saves.
    mSaving = true;
    mBtnEdit->setEnabled(false);
    // The pane is the context, so the callback, which uses its members, is not run once the pane
    // is gone.
    saveLibraryInfo(mmDB, mLibraryIcon->image(), mTextDBName->text(), mTextDBDescription->toPlainText(), this,
                    [this](bool saved) {
                        mSaving = false;
                        mBtnEdit->setEnabled(true);
                        if (saved)
                            pp_close();      // else the edits stay for another try
                    });
}

void LibraryEditView::pp_close()
{
    // A host that was closed takes the pane with it; the pane closes itself only when there was
    // none to close.
    if (closePopoverHost(*this))
        return;
    close();
}
