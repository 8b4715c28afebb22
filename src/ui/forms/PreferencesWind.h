#pragma once
// PreferencesWind: the application's general preferences: five switches, the
// library folder, and the web sharing's settings (a button that asks the
// shell for its dialog). The controls show the stored values; OK stores the
// switches, announces a newly chosen library folder ("libraryLocationchanged",
// sender the window, data the folder) when it is another than the current
// one (paths compared exactly), writes the preferences once and closes;
// Cancel stores nothing. The window applies no folder itself: the
// application's handler of the notice does.
//
// One instance at a time (showShared()), made anew after it closed, so it
// reads the preferences again. Event-loop thread only.

#include "core/FolderItem.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class PreferencesWind : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 594;
    static constexpr int kHeight = 344;

    explicit PreferencesWind(QWidget* parent = nullptr);

    static PreferencesWind* showShared();
    static PreferencesWind* sharedInstance();

    QCheckBox* CheckQuitOnClosure() const { return mCheckQuitOnClosure; }
    QLabel* LabelDataFolder() const { return mLabelDataFolder; }
    QGroupBox* GroupBox1() const { return mGroupBox1; }
    QLabel* LabelAppDataPath() const { return mLabelAppDataPath; }
    QPushButton* BtnChangeDataLocation() const { return mBtnChangeDataLocation; }
    QCheckBox* CheckCopyBooksToLibrary() const { return mCheckCopyBooksToLibrary; }
    QCheckBox* CheckCopyAndModifyName() const { return mCheckCopyAndModifyName; }
    QCheckBox* CheckCopyAndTrash() const { return mCheckCopyAndTrash; }
    QCheckBox* CheckUpdatesAtStartup() const { return mCheckUpdatesAtStartup; }
    QPushButton* BtnWebSharing() const { return mBtnWebSharing; }
    QPushButton* BtnCancel() const { return mBtnCancel; }
    QPushButton* BtnOK() const { return mBtnOK; }
    FolderItem newLocation() const { return mNewLocation; }

    void BtnChangeDataLocation_Action();
    void BtnOK_Action();
    void BtnCancel_Action();

private:
    void p_fill();
    void p_savePreferences();
    void p_copySwitchChanged();

    FolderItem mNewLocation;
    QCheckBox* mCheckQuitOnClosure = nullptr;
    QLabel* mLabelDataFolder = nullptr;
    QGroupBox* mGroupBox1 = nullptr;
    QLabel* mLabelAppDataPath = nullptr;
    QPushButton* mBtnChangeDataLocation = nullptr;
    QCheckBox* mCheckCopyBooksToLibrary = nullptr;
    QCheckBox* mCheckCopyAndModifyName = nullptr;
    QCheckBox* mCheckCopyAndTrash = nullptr;
    QCheckBox* mCheckUpdatesAtStartup = nullptr;
    QPushButton* mBtnWebSharing = nullptr;
    QPushButton* mBtnCancel = nullptr;
    QPushButton* mBtnOK = nullptr;
};
