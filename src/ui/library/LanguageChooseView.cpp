/*
 * Asks for a translated book's language and passes the answer on as a code. The constructor fills
 * the combo without the book's own language, leaves it empty and starts a worker that reads the
 * library's language shares. Their result comes back to the event loop and fills the combo only if
 * it is still empty. Each change of the text goes through p_changed, which decides the default
 * button that Return and Enter then press. Continue posts the book and the code before closing;
 * Cancel only closes.
 */
#include "ui/library/LanguageChooseView.h"

#include "base/AppLocalizedLists.h"
#include "base/ZNTBundledApp.h"
#include "core/FirstPolish.h"
#include "core/ThreadHandOver.h"
#include "library/AppDatabase.h"
#include "services/AppBookServices.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/ZNTGUIUtilities.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/shared/AppShell.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QThread>

namespace {

// Margins of the layout's edges that follow the panel's size.
constexpr int kSideMargin = 20;
// With the buttons' left at 274 and top at 96 these give 510 - 274 = 236 and 136 - 96 = 40, the
// distances resizeEvent keeps from the right and bottom edges.
constexpr int kButtonsRight = LanguageChooseView::kWidth - 274; // BtnContinue's left from the right edge
constexpr int kButtonsBottom = LanguageChooseView::kHeight - 96;

// Null while there is no shell, so callers must check the result.
const AppLocalizedLists* localizedLists()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->localizedLists() : nullptr;
}

} // namespace

LanguageChooseView::LanguageChooseView(const AppBookRef& book, QWidget* parent) : ZNTMovableView(parent)
{
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent finds
    // the child controls already made.
    resize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);

    mLabelMsg = new QLabel(QStringLiteral("Please, choose the language of the translated book"), this);
    mLabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    mLabelMsg->setGeometry(20, 20, 470, 20);
    mLabelMsg->setTextInteractionFlags(Qt::NoTextInteraction);

    mComboLanguage = new QComboBox(this);
    mComboLanguage->setObjectName(QStringLiteral("ComboLanguage"));
    mComboLanguage->setGeometry(20, 52, 470, 20);
    mComboLanguage->setEditable(true);
    // Without this, Qt would add a typed text to the offered languages when Return is pressed in
    // the combo.
    mComboLanguage->setInsertPolicy(QComboBox::NoInsert);
    mComboLanguage->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    mComboLanguage->completer()->setCompletionMode(QCompleter::InlineCompletion);

    mBtnContinue = new QPushButton(QStringLiteral("Continue"), this);
    mBtnContinue->setObjectName(QStringLiteral("BtnContinue"));
    mBtnContinue->setGeometry(274, 96, 102, 20);
    mBtnContinue->setEnabled(false);

    mBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mBtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    mBtnCancel->setGeometry(388, 96, 102, 20);
    mBtnCancel->setDefault(true);

    // Tab order: Cancel, Continue, then the combo (the label takes no focus).
    setTabOrder(mBtnCancel, mBtnContinue);
    setTabOrder(mBtnContinue, mComboLanguage);

    connect(mBtnCancel, &QPushButton::clicked, this, &LanguageChooseView::BtnCancel_Action);
    connect(mBtnContinue, &QPushButton::clicked, this, &LanguageChooseView::BtnContinue_Action);
    connect(mComboLanguage, &QComboBox::editTextChanged, this, &LanguageChooseView::ComboLanguage_TextChanged);
    // Qt presses a default button on Return only inside a QDialog, so the panel brings its own
    // shortcuts, one for the main key and one for the keypad. The context lets them work while a
    // child such as the combo has the focus.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &LanguageChooseView::p_pressDefault);
    }

    openOnFirstShow(this, [this] {
        const auto& app = ZNTApplicationLib::ZNTBundledApp::shared();
        mBtnCancel->setText(app.localizedString(QStringLiteral("Cancel")));
        mBtnContinue->setText(app.localizedString(QStringLiteral("Continue")));
        mComboLanguage->setFocus(Qt::OtherFocusReason);
        p_changed();
    });

    // mBook stays null on this path, which p_goahead checks for.
    if (!book || !book->isValid()) {
        p_dismiss();
        return;
    }
    mBook = book;
    mOwnCode = book->book()->language();
    mComboLanguage->addItems(languageRows(localizedLists(), mOwnCode));
    // Adding rows to an empty combo makes Qt select the first one. That text would look like the
    // person's choice and keep p_applyStatistics from preselecting.
    mComboLanguage->setCurrentIndex(-1);
    mComboLanguage->setEditText(QString());
    p_changed();
    p_readStatistics();
}

// When no row carries the own language's name, the list is returned whole.
QStringList LanguageChooseView::languageRows(const AppLocalizedLists* lists, const QString& ownCode)
{
    if (!lists)
        return {};
    QStringList rows = lists->languages();
    const QString ownName = lists->longLanguageName(ownCode);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).compare(ownName, Qt::CaseInsensitive) == 0) {
            rows.removeAt(i);
            break;
        }
    }
    return rows;
}

// For the own code "en" and the shares de 0.2, en 0.5, fr 0.2, "en" is skipped, "de" is taken
// first and "fr" does not replace it, so the result is "de".
std::optional<QString> LanguageChooseView::preselectedCode(const QList<Pair>& statistics, const QString& ownCode)
{
    std::optional<QString> chosen;
    double best = 0;
    bool ownSkipped = false;
    for (const Pair& entry : statistics) {
        const QString code = entry.left.toString();
        if (!ownSkipped && code.compare(ownCode, Qt::CaseInsensitive) == 0) {
            ownSkipped = true;
            continue;
        }
        if (code.isEmpty())
            continue;                                // books without a language name none
        const double share = entry.right.toDouble();
        if (!chosen || share > best) {               // strictly larger: ties keep the earlier code
            chosen = code;
            best = share;
        }
    }
    return chosen;
}

// Without a library or root folder no worker starts, and statisticsApplied is never emitted.
void LanguageChooseView::p_readStatistics()
{
    const AppDatabaseRef library = AppBookServices::ownerLibrary(mBook);
    if (!library || library->rootFolder().isNull())
        return;
    mReading = true;
    const FolderItem folder = library->rootFolder();
    QPointer<LanguageChooseView> self(this);
    // The window's connection stays on the event loop: the worker opens its
    // own on the same file.
    QThread* worker = QThread::create([folder, self] {
        const QList<Pair> statistics = AppBookServices::languagesStatistics(folder);
        // The panel may be deleted during the read, so the call is queued on the application
        // object, and the guarded pointer is tested only on the event loop, where the panel is
        // deleted.
        ThreadHandOver::invoke(
            QCoreApplication::instance(),
            [self, statistics] {
                if (self)
                    self->p_applyStatistics(statistics);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void LanguageChooseView::p_applyStatistics(const QList<Pair>& statistics)
{
    mReading = false;
    // The person's own choice stands.
    if (mComboLanguage->currentText().isEmpty()) {
        const AppLocalizedLists* lists = localizedLists();
        if (const std::optional<QString> code = preselectedCode(statistics, mOwnCode); code && lists) {
            // MatchFixedString ignores case unless told otherwise. A name not among the rows gives
            // -1, which leaves the combo empty and Continue disabled.
            const int row = mComboLanguage->findText(lists->longLanguageName(*code), Qt::MatchFixedString);
            mComboLanguage->setCurrentIndex(row);
            if (row < 0)
                mComboLanguage->setEditText(QString());
        }
        p_changed();
    }
    Q_EMIT statisticsApplied();
}

void LanguageChooseView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // The separate flag keeps a picture that came back null from being read again at every paint.
    if (!mBackgroundRead) {
        mBackgroundRead = true;
        mBackground = ZNTControlDrawing::formBackground();
    }
    QPainter painter(this);
    ZNTGUIUtilities::GraphicsContext g{painter, size()};
    ZNTGUIUtilities::fillBackground(g, mBackground, ZNTGUIUtilities::fillingMode::tile);
}

void LanguageChooseView::resizeEvent(QResizeEvent* event)
{
    ZNTMovableView::resizeEvent(event);
    // At a width of 600 the label and combo become 560 wide, Continue moves to 364 and Cancel to
    // 478, keeping their gap.
    const int stretched = width() - 2 * kSideMargin;
    mLabelMsg->resize(stretched, mLabelMsg->height());
    mComboLanguage->resize(stretched, mComboLanguage->height());
    const int top = height() - kButtonsBottom;
    mBtnContinue->move(width() - kButtonsRight, top);
    mBtnCancel->move(width() - kButtonsRight + (388 - 274), top);
}

void LanguageChooseView::BtnCancel_Action()
{
    p_dismiss();
}

void LanguageChooseView::BtnContinue_Action()
{
    p_goahead();
}

void LanguageChooseView::ComboLanguage_TextChanged()
{
    p_changed();
}

// Exactly one of the two buttons is the default after this call, which p_pressDefault relies on.
void LanguageChooseView::p_changed()
{
    const bool filled = !mComboLanguage->currentText().isEmpty();
    mBtnContinue->setEnabled(filled);
    mBtnContinue->setDefault(filled);
    mBtnCancel->setDefault(!filled);
}

void LanguageChooseView::p_pressDefault()
{
    if (mBtnContinue->isDefault() && mBtnContinue->isEnabled())
        mBtnContinue->click();
    else if (mBtnCancel->isDefault())
        mBtnCancel->click();
}

// Deletion waits for the event loop because this runs inside a button's click handler, or even the
// constructor; the panel must therefore be created with new.
void LanguageChooseView::p_dismiss()
{
    hide();
    deleteLater();
}

void LanguageChooseView::p_goahead()
{
    if (!mBook)
        return p_dismiss();
    const AppLocalizedLists* lists = localizedLists();
    const QString text = mComboLanguage->currentText();
    // Without the lists the text itself serves as the code.
    const QString code = lists ? lists->abbreviatedLanguageName(text) : text;
    AppShell* shell = AppShell::instance();
    // Posting comes before p_dismiss, so the sender is still alive and visible when the
    // notification goes out. Without a shell or centre nothing is posted, yet the panel closes.
    if (auto* centre = shell ? shell->notificationCenter() : nullptr)
        centre->notify(kNotification, QVariant::fromValue(static_cast<QObject*>(this)),
                       Pair(objectVariant(mBook), code).toVariant());
    p_dismiss();
}
