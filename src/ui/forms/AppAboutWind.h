#pragma once
// AppAboutWind: the about window: the application's icon, its version, the
// localised copyright lines and the acknowledgements page of the resources.
// One instance at a time (showShared()): showing it while it is open brings
// it to the front; once closed, the next show makes and fills it anew.
// Event-loop thread only.

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class NoticeViewer;

class AppAboutWind : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 660;

    explicit AppAboutWind(QWidget* parent = nullptr);

    // The one window, made on first use and brought to the front.
    static AppAboutWind* showShared();
    static AppAboutWind* sharedInstance();

    QWidget* AppIcon() const { return mAppIcon; }
    QLabel* LabelMainInfo() const { return mLabelMainInfo; }
    QLabel* LabelCopyrightInfo() const { return mLabelCopyrightInfo; }
    NoticeViewer* InfoViewer() const { return mInfoViewer; }
    QImage icon() const { return mIcon; }

    // Draws the icon fitted into the canvas, or black without one.
    void AppIcon_Paint(QWidget* canvas);

private:
    void Event_Open();

    QImage mIcon;
    QWidget* mAppIcon = nullptr;
    QLabel* mLabelMainInfo = nullptr;
    QLabel* mLabelCopyrightInfo = nullptr;
    NoticeViewer* mInfoViewer = nullptr;
};
