/*
 * Lets the user edit the general preferences in a modal dialog and stores them on OK. p_fill
 * copies the stored values into the controls, and from then on the controls and mNewLocation hold
 * the edits, so Cancel has nothing to undo. p_savePreferences copies the switches back, announces
 * a new folder, writes and closes. A guarded static pointer keeps track of the shared window,
 * which showShared creates when needed and brings to the front.
 */
#include "ui/forms/PreferencesWind.h"

#include "base/AppPreference.h"
#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ZNTNotificationCenter.h"
#include "ui/shared/AppShell.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// The QPointer turns null by itself once the window is deleted, which is how showShared() knows to
// make a new one. It is returned by reference so that the caller can assign it.
QPointer<PreferencesWind>& sharedPreferencesWind()
{
    static QPointer<PreferencesWind> window;
    return window;
}

QString dataFolderLabel()
{
    // "^0" stands for the application's name, and a translation may put it anywhere in the
    // sentence. With the name "App" the English text becomes "App Data Folder Location"; a text
    // without "^0" is used as it is.
    QString text = localizedText("^0 Data Folder Location");
    const qsizetype at = text.indexOf(QLatin1String("^0"));
    if (at >= 0)
        text.replace(at, 2, bundledApp().bundleName());
    return text;
}

// Null when there is no shell or the shell has no preferences, so callers must check.
AppPreference* preferences()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->preferences() : nullptr;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* key, const QRect& frame, bool small = false)
{
    auto* box = new QCheckBox(localizedText(key), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(frame);
    if (small) {
        QFont font = box->font();
        // Scales the platform's own size, so a 10 point font becomes 8.5.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        box->setFont(font);
    }
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& frame)
{
    auto* push = new QPushButton(caption, parent);
    push->setObjectName(QString::fromLatin1(name));
    push->setGeometry(frame);
    // Buttons in a dialog are auto-default unless told otherwise; this one would then take Return
    // from OK whenever it had the focus.
    push->setAutoDefault(false);
    return push;
}

} // namespace

PreferencesWind::PreferencesWind(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Deletion on close also empties the shared pointer, so the window must be made with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("Preferences")); // the same in every language
    setFixedSize(kWidth, kHeight);

    mCheckQuitOnClosure = checkBox(this, "CheckQuitOnClosure", "Quit On Last Library Closure", {20, 20, 554, 20});
    mLabelDataFolder = new QLabel(dataFolderLabel(), this);
    mLabelDataFolder->setObjectName(QStringLiteral("LabelDataFolder"));
    mLabelDataFolder->setGeometry(20, 65, 546, 20);
    mGroupBox1 = new QGroupBox(this);
    mGroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    mGroupBox1->setGeometry(48, 97, 391, 65);
    mLabelAppDataPath = new QLabel(QStringLiteral("na"), mGroupBox1);
    mLabelAppDataPath->setObjectName(QStringLiteral("LabelAppDataPath"));
    // The label is a child of the group box, so the box's origin is subtracted: window position
    // (60, 109) becomes (12, 12) inside it.
    mLabelAppDataPath->setGeometry(60 - 48, 109 - 97, 367, 40);
    mLabelAppDataPath->setWordWrap(true);
    mLabelAppDataPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    {
        QFont font = mLabelAppDataPath->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        mLabelAppDataPath->setFont(font);
    }
    mBtnChangeDataLocation = button(this, "BtnChangeDataLocation", localizedText("Change") + QChar(0x2026), {451, 97, 123, 20});
    mCheckCopyBooksToLibrary = checkBox(this, "CheckCopyBooksToLibrary",
                                        "Copy books to the folder in use when adding to the library", {20, 174, 554, 20});
    mCheckCopyAndModifyName = checkBox(this, "CheckCopyAndModifyName", "Rename associated file(s) according to title",
                                       {59, 206, 507, 20}, true);
    mCheckCopyAndTrash = checkBox(this, "CheckCopyAndTrash", "Move Originals To Trash", {59, 238, 515, 20}, true);
    mCheckUpdatesAtStartup = checkBox(this, "CheckUpdatesAtStartup", "Check For Updates Every Launch", {20, 270, 546, 20});
    mBtnWebSharing = button(this, "BtnWebSharing", localizedText("Web Sharing") + QChar(0x2026), {20, 304, 150, 20});
    mBtnCancel = button(this, "BtnCancel", localizedText("Cancel"), {379, 304, 103, 20});
    mBtnOK = button(this, "BtnOK", localizedText("OK"), {494, 304, 80, 20});
    mBtnOK->setDefault(true);

    // Each call puts its second control right after its first, so the calls form one chain and
    // must stay in this order. The chain differs from the order in which the controls were made.
    setTabOrder(mCheckCopyBooksToLibrary, mBtnOK);
    setTabOrder(mBtnOK, mBtnCancel);
    setTabOrder(mBtnCancel, mBtnChangeDataLocation);
    setTabOrder(mBtnChangeDataLocation, mCheckCopyAndTrash);
    setTabOrder(mCheckCopyAndTrash, mCheckQuitOnClosure);
    setTabOrder(mCheckQuitOnClosure, mCheckCopyAndModifyName);
    setTabOrder(mCheckCopyAndModifyName, mCheckUpdatesAtStartup);
    setTabOrder(mCheckUpdatesAtStartup, mBtnWebSharing);

    // Runs before the toggled signal is connected, so filling the boxes does not trigger the slot;
    // p_fill calls it once itself, which also covers a copy switch that starts and stays off.
    p_fill();

    connect(mCheckCopyBooksToLibrary, &QCheckBox::toggled, this, &PreferencesWind::p_copySwitchChanged);
    connect(mBtnChangeDataLocation, &QPushButton::clicked, this, &PreferencesWind::BtnChangeDataLocation_Action);
    connect(mBtnOK, &QPushButton::clicked, this, &PreferencesWind::BtnOK_Action);
    connect(mBtnCancel, &QPushButton::clicked, this, &PreferencesWind::BtnCancel_Action);
    connect(mBtnWebSharing, &QPushButton::clicked, this, [this] {
        if (AppShell* shell = AppShell::instance())
            shell->showWebSharingSettings(this);
    });
}

void PreferencesWind::p_fill()
{
    // Without preferences the boxes stay unticked and the path label keeps its "na".
    if (AppPreference* stored = preferences()) {
        mCheckQuitOnClosure->setChecked(stored->quitOnClosure());
        mCheckUpdatesAtStartup->setChecked(stored->checkUpdatesAtLaunch());
        mCheckCopyBooksToLibrary->setChecked(stored->copyFiles());
        mCheckCopyAndTrash->setChecked(stored->moveToTrashAfterCopy());
        mCheckCopyAndModifyName->setChecked(stored->changeFileNameAfterCopy());
        const FolderItem library = stored->defaultLibrary();
        mLabelAppDataPath->setText(library.isNull() ? QStringLiteral("na") : library.path());
    }
    // The sub-options follow the copy switch from the start.
    p_copySwitchChanged();
}

void PreferencesWind::p_copySwitchChanged()
{
    // Switching copying off greys out the two sub-options but keeps their ticks. p_savePreferences
    // stores those ticks even while the boxes are disabled, so they return when copying is
    // switched on again.
    const bool copying = mCheckCopyBooksToLibrary->isChecked();
    mCheckCopyAndTrash->setEnabled(copying);
    mCheckCopyAndModifyName->setEnabled(copying);
}

void PreferencesWind::BtnChangeDataLocation_Action()
{
    // The prompt joins two localised texts, in English "Change" and the folder label, as in
    // "Change App Data Folder Location".
    const QString prompt = localizedText("Change") + QLatin1Char(' ') + dataFolderLabel();
    // A cancelled choice clears a folder chosen before; the label keeps it.
    mNewLocation = bundledApp().localizedDialogChooseFolder(prompt, QString(), nullptr);
    // The choice is just remembered and shown here; it takes effect through the notice sent on OK.
    if (!mNewLocation.isNull())
        mLabelAppDataPath->setText(mNewLocation.path());
}

void PreferencesWind::BtnOK_Action()
{
    p_savePreferences();
}

void PreferencesWind::BtnCancel_Action()
{
    close();
}

void PreferencesWind::p_savePreferences()
{
    // Shell and preferences are checked separately: without preferences a new folder is still
    // announced, and the window closes in either case.
    AppShell* shell = AppShell::instance();
    AppPreference* stored = preferences();
    if (stored) {
        stored->setQuitOnClosure(mCheckQuitOnClosure->isChecked());
        stored->setCheckUpdatesAtLaunch(mCheckUpdatesAtStartup->isChecked());
        stored->setCopyFiles(mCheckCopyBooksToLibrary->isChecked());
        stored->setMoveToTrashAfterCopy(mCheckCopyAndTrash->isChecked());
        stored->setChangeFileNameAfterCopy(mCheckCopyAndModifyName->isChecked());
    }
    // A null folder means that none was chosen. The comparison is with the folder the shell has in
    // use, not with the stored default that the label showed at first, and choosing the current
    // folder again sends no notice.
    if (shell && !mNewLocation.isNull() && mNewLocation.path() != shell->documentsFolder().path())
        if (auto* centre = shell->notificationCenter())
            centre->notify(QStringLiteral("libraryLocationchanged"), QVariant::fromValue<QObject*>(this),
                           QVariant::fromValue(mNewLocation));
    // Written after the notice, so whatever a listener changes in these preferences while notify()
    // runs goes out in the same write.
    if (stored)
        stored->write();
    close();
}

PreferencesWind* PreferencesWind::showShared()
{
    // A window that is already open is reused with its unsaved edits; show, raise and activate
    // then bring it to the front.
    if (!sharedPreferencesWind())
        sharedPreferencesWind() = new PreferencesWind;
    PreferencesWind* window = sharedPreferencesWind();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

PreferencesWind* PreferencesWind::sharedInstance()
{
    // Creates nothing: the result is null while no shared window exists.
    return sharedPreferencesWind().data();
}
