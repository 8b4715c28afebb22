#pragma once
// LocationEditView: the popover editor of one web location (a DBLocation): a
// name, offered from the labels handed in, and an address. The contributor
// and collection forms hand in a copy of the location they show.
//
// Cleaning: every change of the address, typed, pasted or set, unwraps a
// redirect link ("…url?q=<target>&sa=…" becomes "<target>", see
// pp_cleanUpURL); a cleaned text is not cleaned again.
//
// Commit: the address must read as an absolute URL with a scheme and a host
// (QUrl, strict: "example.org" alone is refused; an archive address that
// holds a second "://" is not). Then the location's label becomes the name
// as typed, its content the address's bytes as shown (UTF-8) and its type
// "urlType", and "locationchanged" is posted with that same object. Any
// other address refuses the commit: the location is left as it was,
// nothing is posted, the editor stays open with the address field marked
// and a short message beside its caption, until the address changes.
// Without a location nothing can be edited and the commit is off.
//
// 446 x 101; Label3 "Name", ComboLabels, Label2 "URL", TextUrl as placed
// below. The frame: PopoverFieldEditor. Event-loop thread only.

#include "database/records/DBLocation.h"
#include "ui/forms/PopoverFieldEditor.h"

class QComboBox;
class QLabel;
class QLineEdit;

class LocationEditView : public PopoverFieldEditor {
    Q_OBJECT
public:
    static const Frame kFrame;

    LocationEditView(const QStringList& labels, const DBLocationRef& location, QWidget* parent = nullptr);

    QLabel* Label3() const { return mLabel3; }
    QComboBox* ComboLabels() const { return mComboLabels; }
    QLabel* Label2() const { return mLabel2; }
    QLineEdit* TextUrl() const { return mTextUrl; }
    QLabel* LabelRefused() const { return mLabelRefused; }
    DBLocationRef source() const { return mSource; }
    bool isUrlMarked() const { return mUrlMarked; }

    // url with a redirect unwrapped: nothing from the first "&sa=" on
    // (letter case ignored), and of what stands before it only what follows
    // "url?q=" when that is there. A text without "&sa=" stays as it is;
    // nothing is decoded or trimmed.
    static QString pp_cleanUpURL(const QString& url);
    // Whether text may be stored as a web location (see Commit above).
    static bool isAcceptableUrl(const QString& text);

protected:
    bool onCommit() override;

private:
    void pp_urlChanged();
    void pp_markUrl(bool marked);

    const QStringList mData;
    const DBLocationRef mSource;
    QLabel* mLabel3 = nullptr;
    QComboBox* mComboLabels = nullptr;
    QLabel* mLabel2 = nullptr;
    QLineEdit* mTextUrl = nullptr;
    QLabel* mLabelRefused = nullptr;
    bool mUrlMarked = false;
};
