#pragma once
// LanguageChooseView: the small floating panel a library window shows on
// "addbookFormatFileLocalized": which language is the translated file of
// the book in? Continue posts "localizedFileRequired" on the application's
// notification centre (sender: this view; data: a Pair of the book and the
// language code) and closes the panel; the application's handler then asks
// for the file (AppBookServices::bookDialogAddLocalizationFile). Cancel
// closes it without effect. The person drags it by its background.
//
// Layout (510 x 136, the picture "bookFormBck.jpg" tiled; system font):
//   LabelMsg       20,20  470x20  left, top, right     tab -
//   ComboLanguage  20,52  470x20  left, top, right     tab 3
//   BtnContinue   274,96  102x20  right, bottom        tab 1
//   BtnCancel     388,96  102x20  right, bottom        tab 0
// Continue is enabled, and the default button, exactly while the combo's
// text is not empty; Cancel is the default button otherwise. Neither
// answers Escape. Return and Enter press the default button.
//
// The languages (the localised lists' names, in their order) never hold the
// book's own. The preselection is the language most of the library's books
// are in, the book's own language and books without one left out, a tie
// going to the code that sorts first; none for a book of no library, or a
// library with no other language. The library's share of each language is
// read on a worker (its own connection to the library) and applied when it
// arrives, unless the person has chosen or typed a language by then.
// A typed text that names no language is passed on as the code.
//
// Event-loop thread only; Qt owns the panel through its parent. A missing
// or invalid book closes it at once.

#include "core/Pair.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTMovableView.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <optional>

class AppLocalizedLists;
class QComboBox;
class QLabel;
class QPushButton;

class LanguageChooseView : public ZNTMovableView {
    Q_OBJECT
public:
    static constexpr int kWidth = 510;
    static constexpr int kHeight = 136;
    static constexpr QLatin1String kNotification{"localizedFileRequired"};

    explicit LanguageChooseView(const AppBookRef& book, QWidget* parent = nullptr);

    QPushButton* BtnCancel() const { return mBtnCancel; }
    QPushButton* BtnContinue() const { return mBtnContinue; }
    QLabel* LabelMsg() const { return mLabelMsg; }
    QComboBox* ComboLanguage() const { return mComboLanguage; }
    AppBookRef book() const { return mBook; }
    // Whether the library's shares are still being read.
    bool isReadingStatistics() const { return mReading; }

    // The names offered: the lists' names less the first one equal to the
    // book's own language's name.
    static QStringList languageRows(const AppLocalizedLists* lists, const QString& ownCode);
    // The code to preselect from a library's (code, share) pairs in code
    // order: the book's own code and empty codes left out, the largest
    // share, the first of equal shares. None when nothing is left.
    static std::optional<QString> preselectedCode(const QList<Pair>& statistics, const QString& ownCode);

Q_SIGNALS:
    // The shares were read and the preselection applied (or kept back).
    void statisticsApplied();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BtnCancel_Action();
    void BtnContinue_Action();
    void ComboLanguage_TextChanged();
    void p_dismiss();
    void p_goahead();
    void p_changed();
    void p_pressDefault();
    void p_readStatistics();
    void p_applyStatistics(const QList<Pair>& statistics);

    AppBookRef mBook;
    QString mOwnCode;
    QLabel* mLabelMsg = nullptr;
    QComboBox* mComboLanguage = nullptr;
    QPushButton* mBtnContinue = nullptr;
    QPushButton* mBtnCancel = nullptr;
    QImage mBackground;
    bool mBackgroundRead = false;
    bool mReading = false;
};
