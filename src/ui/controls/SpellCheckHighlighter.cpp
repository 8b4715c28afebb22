/*
 * Checks spelling on a worker thread and underlines the misspelt words of a text area. Qt calls
 * highlightBlock for changed paragraphs; known words are answered from mMisspelt, new ones go
 * through pp_ask and pp_sendAsked to the worker, and the paragraph is marked as waiting. Once the
 * asked words are answered, pp_wordsChecked starts a pass that walks the document in short slices
 * and settles the waiting paragraphs. The ranges live in the paragraphs' user data, where the
 * SpellUnderlines overlay reads them. Suggestions for the context menu come from the same worker,
 * and the menu is held back until they arrive.
 */
#include "ui/controls/SpellCheckHighlighter.h"

#include "base/ZNTBundledApp.h"
#include "core/ZNTTypedGUIThread.h"
#include "ui/controls/SpellDictionary.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMutex>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>

#include <variant>

// ---- The worker

struct SpellDictionaryChosen {
    QString name;                                    // empty: no dictionary
};
struct SpellWordsChecked {
    QStringList misspelt;
    QStringList correct;
};
struct SpellSuggestionsFound {
    QString word;
    QStringList suggestions;
};
using SpellReport = std::variant<SpellDictionaryChosen, SpellWordsChecked, SpellSuggestionsFound>;

// Answers the highlighter's questions in the order that keeps the person
// waiting least: a menu's suggestions first, then words in batches. A run
// ends when nothing is left to answer; the owner starts another for what
// it asks later.
class SpellCheckThread : public ZNTCoreThreadLib::ZNTTypedGUIThread<SpellReport> {
public:
    using Report = SpellReport;
    // The most words in one report: 600 words go out as 256, 256 and 88. Between batches the run
    // looks at mSuggest again, so a menu need not wait for the whole queue.
    static constexpr qsizetype kBatch = 256;

    SpellCheckThread(const QStringList& languages, QObject* parent)
        : ZNTTypedGUIThread<SpellReport>(parent)
        , mLanguages(languages)
    {
    }
    ~SpellCheckThread() override { killAndWait(); } // the run reads the words asked
    // Owner's side.
    void askCheck(const QStringList& words)
    {
        const QMutexLocker locked(&mLock);
        mWords.append(words);
    }
    void askSuggestions(const QString& word)
    {
        const QMutexLocker locked(&mLock);
        mSuggest.append(word);
    }
    bool hasWork() const
    {
        const QMutexLocker locked(&mLock);
        return !mWords.isEmpty() || !mSuggest.isEmpty();
    }

protected:
    void onRun() override
    {
        std::shared_ptr<SpellDictionary> dictionary;
        bool chosen = false;
        {
            // mChosen is kept apart from the pointer because null is a possible outcome too: after
            // a run that found no dictionary, the next one does not look again.
            const QMutexLocker locked(&mLock);
            dictionary = mDictionary;
            chosen = mChosen;
        }
        if (!chosen) {
            // Loaded with the lock released, so that askCheck on the owner's side does not wait
            // for it.
            dictionary = SpellDictionary::forLanguages(mLanguages);
            {
                const QMutexLocker locked(&mLock);
                mDictionary = dictionary;
                mChosen = true;
            }
            updateUI(SpellDictionaryChosen{dictionary ? dictionary->name() : QString()});
        }
        for (;;) {
            checkStop();
            QStringList words;
            QString suggest;
            {
                const QMutexLocker locked(&mLock);
                if (!mSuggest.isEmpty()) {
                    suggest = mSuggest.takeFirst();
                } else if (!mWords.isEmpty()) {
                    words = mWords.mid(0, kBatch);
                    mWords.remove(0, words.size());
                } else {
                    // Only two empty queues end the run. A word asked just after this look stays
                    // queued, and pp_workerIdle finds it through hasWork and starts the next run.
                    return;
                }
            }
            if (!dictionary)
                continue;                            // nothing to answer with: the questions are dropped
            if (!suggest.isEmpty()) {
                updateUI(SpellSuggestionsFound{suggest, dictionary->suggestions(suggest, SpellCheckHighlighter::kMostSuggestions)});
                continue;
            }
            SpellWordsChecked checked;
            for (const QString& word : words)
                (dictionary->isCorrect(word) ? checked.correct : checked.misspelt).append(word);
            updateUI(std::move(checked));
        }
    }

private:
    const QStringList mLanguages;
    mutable QMutex mLock;
    QStringList mWords;                              // guarded by mLock
    QStringList mSuggest;                            // guarded by mLock
    // Chosen by the first run, kept for the next ones (each its own thread).
    std::shared_ptr<SpellDictionary> mDictionary;    // guarded by mLock
    bool mChosen = false;                            // guarded by mLock
};

// ---- The underlines

// Draws the misspelt words' wavy lines over the text area's viewport, as a
// sibling stacked above it that takes no input: the document's layout is
// never touched, so a change of underlines costs a paint of what shows.
class SpellUnderlines final : public QWidget {
public:
    SpellUnderlines(QAbstractScrollArea* area, SpellCheckHighlighter* highlighter,
                    std::function<QTextCursor(const QPoint&)> cursorAt, std::function<QRect(const QTextCursor&)> cursorRect)
        : QWidget(area)
        , mHighlighter(highlighter)
        , mCursorAt(std::move(cursorAt))
        , mCursorRect(std::move(cursorRect))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        follow(area->viewport());
        show();
    }
    void follow(const QWidget* viewport)
    {
        // The overlay is a child of the area, as the viewport is, so taking over the viewport's
        // geometry makes both coordinate systems equal. The points and rectangles of mCursorAt and
        // mCursorRect, which are in viewport coordinates, can then be used unshifted.
        setGeometry(viewport->geometry());
        raise();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QTextDocument* document = mHighlighter->document();
        if (!document || document->isEmpty())
            return;
        QPainter painter(this);
        painter.setPen(QPen(QColor(Qt::red), 1));
        // Up from the paragraph at the bottom: one still being laid out
        // by Qt stands at the top until it is, and a look-up there finds it.
        const QRect shown = event->rect();
        for (QTextBlock block = mCursorAt(shown.bottomRight()).block(); block.isValid(); block = block.previous()) {
            for (const auto& [start, length] : SpellCheckHighlighter::misspeltRanges(block))
                drawWord(painter, block, start, start + length);
            if (mCursorRect(QTextCursor(block)).top() <= shown.top())
                break;
        }
    }

private:
    // A word's line under each piece of it that a line holds.
    void drawWord(QPainter& painter, const QTextBlock& block, int from, int to) const
    {
        const QTextLayout* layout = block.layout();
        if (!layout)
            return;
        // Each turn draws the piece on one line. A word from 10 to 18 whose first line ends at 14
        // is drawn as 10 to 14, then as 14 to 18 on the next line. A piece of no length ends the
        // loop, which could not advance otherwise.
        while (from < to) {
            const QTextLine line = layout->lineForTextPosition(from);
            if (!line.isValid())
                return;
            const int end = std::min(to, line.textStart() + line.textLength());
            if (end <= from)
                return;
            QTextCursor at(block);
            at.setPosition(block.position() + from);
            const QRect place = mCursorRect(at);
            const qreal x1 = line.cursorToX(from);
            const qreal x2 = line.cursorToX(end);
            // cursorToX counts within the layout, cursorRect within the viewport. Their difference
            // at the start of the piece carries both ends over.
            const qreal shift = place.left() - x1;
            // In right-to-left text the end lies left of the start, so the smaller x is taken as
            // the left.
            const int left = int(std::min(x1, x2) + shift);
            const int right = int(std::max(x1, x2) + shift);
            const int y = place.top() + int(line.ascent()) + 2;
            // Up and down by a point every two points.
            QPolygon wave;
            for (int x = left, i = 0; x <= right; x += 2, ++i)
                wave.append(QPoint(x, i % 2 == 0 ? y + 1 : y - 1));
            painter.drawPolyline(wave);
            from = end;
        }
    }

    SpellCheckHighlighter* mHighlighter;
    std::function<QTextCursor(const QPoint&)> mCursorAt;
    std::function<QRect(const QTextCursor&)> mCursorRect;
};

// ---- The highlighter

namespace {

// When set, this replaces the application's languages, even with an empty list. It is read while a
// highlighter is constructed, so a change reaches only those made later.
std::optional<QStringList> gTestLanguages;

// What the highlighter knows of a paragraph: its misspelt words (start and
// length in the paragraph) and whether some of its words wait for answers.
class SpellBlockData final : public QTextBlockUserData {
public:
    QList<std::pair<int, int>> misspelt;
    bool waiting = false;
};

const SpellBlockData* spellData(const QTextBlock& block)
{
    return dynamic_cast<const SpellBlockData*>(block.userData());
}

bool isWaiting(const QTextBlock& block)
{
    const SpellBlockData* data = spellData(block);
    return data && data->waiting;
}

// The paragraph's data, or none when there is nothing to keep.
SpellBlockData* newSpellData(QList<std::pair<int, int>> misspelt, bool waiting)
{
    // Setting null as user data drops what the paragraph held before, so one with nothing to tell
    // carries no object. Otherwise the paragraph takes ownership of the new object.
    if (misspelt.isEmpty() && !waiting)
        return nullptr;
    auto* data = new SpellBlockData;
    data->misspelt = std::move(misspelt);
    data->waiting = waiting;
    return data;
}

bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

QStringList interfaceLanguages()
{
    if (gTestLanguages)
        return *gTestLanguages;
    return ZNTApplicationLib::ZNTBundledApp::shared().preferredLanguages();
}

} // namespace

void SpellCheckHighlighter::testOnlySetLanguages(const std::optional<QStringList>& languages)
{
    gTestLanguages = languages;
}

// Reports the start and length of each word that has no digit in it. The text "don't mp3 dogs'"
// gives 0, 5 and 10, 4: mp3 is passed over whole, and the last apostrophe stays outside because no
// word character follows it.
void SpellCheckHighlighter::forEachWord(const QString& text, const std::function<void(qsizetype, qsizetype)>& found)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (!isWordCharacter(text.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool digit = false;
        while (i < size) {
            const QChar c = text.at(i);
            if (isWordCharacter(c)) {
                digit = digit || c.isDigit();
                ++i;
            } else if (isApostrophe(c) && i + 1 < size && isWordCharacter(text.at(i + 1))) {
                ++i;                                 // "don't": the apostrophe stays inside
            } else {
                break;
            }
        }
        if (!digit)
            found(start, i - start);
    }
}

// QTextEdit and QPlainTextEdit share no base class that declares these calls, so each constructor
// wraps its own in functions, and the rest of the class works with either.
SpellCheckHighlighter::SpellCheckHighlighter(QTextEdit* area)
    : SpellCheckHighlighter(area, area->document())
{
    mStandardMenu = [area] { return area->createStandardContextMenu(); };
    mCursorAt = [area](const QPoint& at) { return area->cursorForPosition(at); };
    mTextCursor = [area] { return area->textCursor(); };
    mUnderlines = new SpellUnderlines(area, this, mCursorAt, [area](const QTextCursor& at) { return area->cursorRect(at); });
}

SpellCheckHighlighter::SpellCheckHighlighter(QPlainTextEdit* area)
    : SpellCheckHighlighter(area, area->document())
{
    mStandardMenu = [area] { return area->createStandardContextMenu(); };
    mCursorAt = [area](const QPoint& at) { return area->cursorForPosition(at); };
    mTextCursor = [area] { return area->textCursor(); };
    mUnderlines = new SpellUnderlines(area, this, mCursorAt, [area](const QTextCursor& at) { return area->cursorRect(at); });
}

SpellCheckHighlighter::SpellCheckHighlighter(QAbstractScrollArea* area, QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)) // a QTextEdit parent would attach it before us
    , mArea(area)
{
    // The area owns the highlighter from here on; the document is attached separately, in follow.
    setParent(area);
    mWorker = new SpellCheckThread(interfaceLanguages(), this);
    mWorker->reportHandler = [this](const SpellReport& report) {
        std::visit(Overloaded{
                       [&](const SpellDictionaryChosen& r) { pp_dictionaryChosen(r.name); },
                       [&](const SpellWordsChecked& r) { pp_wordsChecked(r.misspelt, r.correct); },
                       [&](const SpellSuggestionsFound& r) { pp_suggestionsFound(r.word, r.suggestions); },
                   },
                   report);
    };
    mWorker->finishedHandler = [this] { pp_workerIdle(); };
    mWorker->killedHandler = [this] { pp_workerIdle(); };

    follow(document);
    // The dictionary loads before the first word is asked.
    mWorker->start();

    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    // What shows moves under the underlines.
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { pp_underlinesChanged(); });
}

void SpellCheckHighlighter::follow(QTextDocument* document)
{
    if (!document || document == this->document())
        return;
    // Connected before Qt's own highlighting of each change (rule 2), and
    // once more after it, to end the marking.
    connect(document, &QTextDocument::contentsChange, this, &SpellCheckHighlighter::pp_contentsChange);
    // Qt runs the slots of a signal in the order they were connected: pp_contentsChange sets
    // mBulk, the highlighter's own slot, connected in here, calls highlightBlock, and the lambda
    // below resets mBulk. In another order a large insert would have its words looked up in one go
    // instead of being marked.
    setDocument(document);
    connect(document, &QTextDocument::contentsChange, this, [this] { mBulk = false; });
    mPassActive = mPassAgain = false;                // a pass over the document before ends
    if (!document->isEmpty()) {
        // Qt highlights a text that is there already in one go, on the next
        // turn of the event loop: it only marks, and a pass follows (due
        // from now on).
        mBulk = true;
        mPassAgain = true;
        QTimer::singleShot(0, this, [this] {
            mBulk = false;
            pp_startPass();
        });
    }
    pp_underlinesChanged();
}

SpellCheckHighlighter::~SpellCheckHighlighter()
{
    // The overlay is a child of the area and not of this object, so it has to be deleted here.
    delete mUnderlines;
    // The handlers capture this. They go first, so that no late report calls into an object being
    // destroyed.
    mWorker->clearReportHandlers();
    delete mWorker;                                  // waits for its current step
    mWorker = nullptr;
    if (mMenuRequest && mMenuRequest->menu)
        mMenuRequest->menu->deleteLater();
}

bool SpellCheckHighlighter::isChecking() const
{
    if (mNoDictionary)
        return false;
    return mPassActive || mPassAgain || !mAsked.isEmpty() || !mToAsk.isEmpty();
}

void SpellCheckHighlighter::pp_contentsChange(int from, int removed, int added)
{
    Q_UNUSED(from);
    Q_UNUSED(removed);
    // This runs before Qt highlights the change. pp_startPass only queues a slice, so settling
    // begins after the insert has been marked.
    if (added > kBulkCharacters && !mNoDictionary) {
        mBulk = true;
        pp_startPass();
    } else if (mPassActive) {
        mPassAgain = true;                           // the edit moved the paragraphs the pass walks
    }
}

void SpellCheckHighlighter::highlightBlock(const QString& text)
{
    if (mNoDictionary)
        return;
    if (mBulk) {
        setCurrentBlockUserData(newSpellData({}, true));
        return;
    }
    bool waiting = false;
    QList<std::pair<int, int>> misspelt = pp_misspeltIn(text, waiting);
    const auto* before = dynamic_cast<const SpellBlockData*>(currentBlockUserData());
    // The comparison has to come before setCurrentBlockUserData, which deletes the data that
    // before points to.
    if (misspelt != (before ? before->misspelt : QList<std::pair<int, int>>()))
        pp_underlinesChanged();
    setCurrentBlockUserData(newSpellData(std::move(misspelt), waiting));
    pp_sendAsked();
}

QList<std::pair<int, int>> SpellCheckHighlighter::pp_misspeltIn(const QString& text, bool& unanswered)
{
    QList<std::pair<int, int>> misspelt;
    forEachWord(text, [&](qsizetype start, qsizetype length) {
        const QString word = text.mid(start, length);
        // There are three outcomes: a word missing from the map has no answer yet, true means
        // misspelt and false means correct. For "teh cat", with teh known as misspelt and cat
        // unknown, the result is the range 0, 3, unanswered becomes true and cat is asked.
        const auto answer = mMisspelt.constFind(word);
        if (answer == mMisspelt.cend()) {
            pp_ask(word);
            unanswered = true;
        } else if (*answer) {
            misspelt.append({int(start), int(length)});
        }
    });
    return misspelt;
}

QList<std::pair<int, int>> SpellCheckHighlighter::misspeltRanges(const QTextBlock& block)
{
    const SpellBlockData* data = spellData(block);
    return data ? data->misspelt : QList<std::pair<int, int>>();
}

void SpellCheckHighlighter::pp_ask(const QString& word)
{
    // A word stays in mAsked until its answer comes, so one that stands in many paragraphs is
    // asked once. mToAsk holds those not yet handed to the worker.
    if (mAsked.contains(word))
        return;
    mAsked.insert(word);
    mToAsk.append(word);
}

void SpellCheckHighlighter::pp_sendAsked()
{
    if (mToAsk.isEmpty() || !mWorker)
        return;
    mWorker->askCheck(mToAsk);
    mToAsk.clear();
    if (!mWorker->isRunning())
        mWorker->start();
}

void SpellCheckHighlighter::pp_workerIdle()
{
    // A question asked while the run was ending waits for the next run.
    if (mWorker && mWorker->hasWork() && !mWorker->isRunning())
        mWorker->start();
}

void SpellCheckHighlighter::pp_startPass()
{
    // The active pass is not sent back to the top. It finishes, and pp_passSlice then starts the
    // next one.
    if (mPassActive) {
        mPassAgain = true;
        return;
    }
    mPassActive = true;
    mPassAgain = false;
    mPassPosition = 0;
    mWasChecking = true;
    if (!mSliceQueued) {
        mSliceQueued = true;
        QTimer::singleShot(0, this, [this] { pp_passSlice(); });
    }
}

void SpellCheckHighlighter::pp_passSlice()
{
    mSliceQueued = false;
    if (!mPassActive)
        return;
    QTextDocument* doc = document();
    if (!doc || mNoDictionary) {
        mPassActive = mPassAgain = false;
        pp_endIfIdle();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool changed = false;
    // The block is looked up afresh, because edits between slices may have moved or removed it. If
    // the position now lies past the end, the walk stops, and mPassAgain, set by that edit, brings
    // another pass.
    QTextBlock block = doc->findBlock(mPassPosition);
    while (block.isValid()) {
        // pp_settle stands first in the condition so that it runs for each waiting paragraph;
        // behind changed it would be skipped after the first change.
        if (isWaiting(block))
            changed = pp_settle(block) || changed;
        block = block.next();
        // The clock is read after a paragraph is done, so a slice gets through at least one,
        // however long that takes.
        if (block.isValid() && clock.elapsed() >= kSliceMs) {
            if (changed)
                pp_underlinesChanged();
            mPassPosition = block.position();
            pp_sendAsked();
            mSliceQueued = true;
            QTimer::singleShot(0, this, [this] { pp_passSlice(); });
            return;
        }
    }
    if (changed)
        pp_underlinesChanged();
    pp_sendAsked();
    // Cleared before pp_startPass, which would otherwise only set mPassAgain and queue nothing.
    mPassActive = false;
    if (mPassAgain) {
        pp_startPass();
        return;
    }
    pp_endIfIdle();
}

// Looks the words up again and tells whether the ranges differ from those stored. Words without an
// answer leave the paragraph waiting for the pass that pp_wordsChecked starts later. A QTextBlock
// is a handle, so the copy still writes to the document.
bool SpellCheckHighlighter::pp_settle(QTextBlock block)
{
    bool unanswered = false;
    QList<std::pair<int, int>> misspelt = pp_misspeltIn(block.text(), unanswered);
    const bool changed = misspeltRanges(block) != misspelt;
    block.setUserData(newSpellData(std::move(misspelt), unanswered));
    return changed;
}

void SpellCheckHighlighter::pp_underlinesChanged()
{
    if (mUnderlines)
        mUnderlines->update();
}

void SpellCheckHighlighter::pp_dictionaryChosen(const QString& name)
{
    mDictionaryName = name;
    if (!name.isEmpty())
        return;
    // Nothing can be checked: nothing waits, nothing is underlined.
    mNoDictionary = true;
    mAsked.clear();
    mToAsk.clear();
    mPassActive = mPassAgain = false;
    // A menu held back for suggestions will get none now, so it is shown without them.
    if (mMenuRequest)
        pp_showMenu();
    pp_endIfIdle();
}

void SpellCheckHighlighter::pp_wordsChecked(const QStringList& misspelt, const QStringList& correct)
{
    for (const QString& word : misspelt) {
        mMisspelt.insert(word, true);
        mAsked.remove(word);
    }
    for (const QString& word : correct) {
        mMisspelt.insert(word, false);
        mAsked.remove(word);
    }
    // One pass serves all the answers instead of one per batch: of three reports for 600 words,
    // only the last finds both lists empty. If a pass is still active, pp_startPass has it
    // followed by another.
    if (mAsked.isEmpty() && mToAsk.isEmpty())
        pp_startPass();                              // rule 3
}

void SpellCheckHighlighter::pp_endIfIdle()
{
    if (isChecking() || !mWasChecking)
        return;
    // Reset before the call, so that a check started by the handler is reported in its turn.
    // pp_startPass sets it again.
    mWasChecking = false;
    if (checkedHandler)
        checkedHandler();
}

// ---- The context menu

bool SpellCheckHighlighter::eventFilter(QObject* watched, QEvent* event)
{
    if (mArea && mUnderlines && watched == mArea->viewport()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        mUnderlines->follow(mArea->viewport());
        return QSyntaxHighlighter::eventFilter(watched, event);
    }
    if (event->type() != QEvent::ContextMenu || !mArea)
        return QSyntaxHighlighter::eventFilter(watched, event);
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // A menu asked for with the mouse arrives at the viewport, one from the keyboard at the area.
    // The first takes the word under the pointer, the second the word at the text cursor.
    // Returning true keeps the area from opening its own menu as well.
    if (watched == mArea->viewport() && menuEvent->reason() != QContextMenuEvent::Keyboard) {
        pp_contextMenu(menuEvent->globalPos(), mCursorAt(menuEvent->pos()));
        return true;
    }
    if (watched == mArea && menuEvent->reason() == QContextMenuEvent::Keyboard) {
        const QTextCursor at = mTextCursor();
        pp_contextMenu(mArea->mapToGlobal(menuEvent->pos()), at);
        return true;
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void SpellCheckHighlighter::pp_contextMenu(const QPoint& globalPos, const QTextCursor& at)
{
    // An earlier menu still waiting for suggestions was never shown, so no closing would delete
    // it.
    if (mMenuRequest && mMenuRequest->menu)
        mMenuRequest->menu->deleteLater();
    mMenuRequest.reset();
    QMenu* menu = mStandardMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuRequest request{menu, QString(), 0, globalPos};
    // The word under the pointer, when it is one the checker marks.
    const QTextBlock block = at.block();
    const int inBlock = at.position() - block.position();
    const QString text = block.text();
    forEachWord(text, [&](qsizetype start, qsizetype length) {
        // The end counts as inside: in "teh cat" the positions 0 to 3 all pick teh, so a cursor
        // right after the word finds it too.
        if (inBlock >= start && inBlock <= start + length && request.word.isEmpty()) {
            const QString word = text.mid(start, length);
            if (isMisspelt(word)) {
                request.word = word;
                request.start = block.position() + int(start);
            }
        }
    });
    mMenuRequest = request;
    // The menu opens at once when there is nothing to wait for. Otherwise the request stays in
    // mMenuRequest until pp_suggestionsFound shows it, or pp_dictionaryChosen does for want of a
    // dictionary.
    if (request.word.isEmpty() || mSuggestions.contains(request.word) || mNoDictionary || !mWorker) {
        pp_showMenu();
        return;
    }
    mWorker->askSuggestions(request.word);
    if (!mWorker->isRunning())
        mWorker->start();
}

void SpellCheckHighlighter::pp_suggestionsFound(const QString& word, const QStringList& suggestions)
{
    // Kept even when the menu has moved on to another word, so the next menu on this word opens
    // without asking.
    mSuggestions.insert(word, suggestions);
    if (mMenuRequest && mMenuRequest->word == word)
        pp_showMenu();
}

void SpellCheckHighlighter::pp_showMenu()
{
    // Callers make sure that a request is set. It is copied and reset before the menu opens, so a
    // later answer finds no request and cannot show the menu twice.
    const MenuRequest request = *mMenuRequest;
    mMenuRequest.reset();
    QMenu* menu = request.menu;
    if (!menu || !mArea)
        return;
    const QStringList suggestions = mSuggestions.value(request.word).mid(0, kMostSuggestions);
    // Each suggestion is inserted in front of this same action, which keeps their order: "the" and
    // "ten" before Undo give the, ten, a separator, Undo.
    QAction* first = menu->actions().value(0);
    for (const QString& suggestion : suggestions) {
        auto* choice = new QAction(suggestion, menu);
        const QString word = request.word;
        const int start = request.start;
        connect(choice, &QAction::triggered, this, [this, word, start, suggestion] {
            QTextDocument* doc = document();
            if (!doc)
                return;
            QTextCursor cursor(doc);
            cursor.setPosition(start);
            cursor.setPosition(start + int(word.size()), QTextCursor::KeepAnchor);
            if (cursor.selectedText() == word)       // the text may have changed meanwhile
                cursor.insertText(suggestion);
        });
        menu->insertAction(first, choice);
    }
    if (!suggestions.isEmpty() && first)
        menu->insertSeparator(first);
    // popup returns at once, and WA_DeleteOnClose deletes the menu when it closes.
    menu->popup(request.globalPos);
}
