#pragma once
// NewVersionInfoWind: the release notes of an update offered for download,
// with "Download" (Return) and "Skip this Version" (Escape). The notes come
// from the network: the viewer loads nothing they point to, and a link in
// them opens in the user's browser, never inside the window. Download
// closes the window, then posts "downloadURLRequired" (sender the window,
// data the update's address for this platform). Skip only closes it: no
// version is remembered.
//
// Made on an update item and shown by the caller; without one it closes at
// once. It deletes itself when closed. Event-loop thread only.

#include "base/ZNTAppUpdateItem.h"

#include <QDialog>
#include <memory>

class NoticeViewer;
class QPushButton;

class NewVersionInfoWind : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 706;
    static constexpr int kHeight = 548;

    explicit NewVersionInfoWind(const std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem>& item,
                                QWidget* parent = nullptr);

    QPushButton* BtnDownload() const { return mBtnDownload; }
    QPushButton* BtnSkip() const { return mBtnSkip; }
    NoticeViewer* MoreInfoViewer() const { return mMoreInfoViewer; }
    std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem> activeInfo() const { return mmActiveInfo; }

    void BtnDownload_Action();
    void BtnSkip_Action();

    void setVisible(bool visible) override;

private:
    std::shared_ptr<ZNTAppUpdaterLib::ZNTAppUpdateItem> mmActiveInfo;
    QPushButton* mBtnDownload = nullptr;
    QPushButton* mBtnSkip = nullptr;
    NoticeViewer* mMoreInfoViewer = nullptr;
};
