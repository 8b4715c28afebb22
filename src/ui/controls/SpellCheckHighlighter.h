#pragma once
// SpellCheckHighlighter: checks the spelling of what a text area shows, as
// the person types or pastes, and underlines each misspelt word with a red
// wavy line; the area's context menu then starts with up to five
// suggestions for the word under the pointer, a choice replacing the word.
// The lines are drawn over the area's viewport by a widget of the
// highlighter's own, from the misspelt words kept with each paragraph
// (misspeltRanges); the document and its layout are never changed: a
// format set on a paragraph makes Qt lay it out again and walk every
// paragraph after it, a few milliseconds per change in a long text.
//
// The dictionary is the interface language's among the system's hunspell
// dictionaries, else en_US, else none (SpellDictionary); without one
// nothing is underlined and nothing is reported.
//
// The event-loop thread never checks a word itself. Words go to a worker
// (SpellCheckThread, typed reports) that loads the dictionary and answers
// which are misspelt; the highlighter keeps every answer and draws from
// them. So:
//  1. highlightBlock, which Qt calls for each changed paragraph, only reads
//     answers already kept: it keeps the paragraph's misspelt words in its
//     block user data (never the block state, which would make Qt redraw
//     every following paragraph); a word not yet answered is asked for and
//     its paragraph is marked as waiting.
//  2. A large change (a paste of more than kBulkCharacters) is not even
//     read there: its paragraphs are only marked, and a pass over the text
//     in slices of the event loop (kSliceMs each) collects their words.
//  3. When every word asked has its answer, a pass in slices (kSliceMs
//     each) reads the waiting paragraphs again, keeps their misspelt words
//     and unmarks them; the lines are drawn again where they changed.
//  4. Checking ends when no word is asked and no pass runs; checkedHandler
//     is raised then, each time it ends.
// A word is a run of letters, marks and digits, with ' or ’ inside it; a
// word holding a digit (an ISBN, "3rd") is never checked.
//
// Event-loop thread only; the area owns the highlighter. Destroying it
// waits for the worker's current step (one batch of words, a suggestion or
// the dictionary's first load).

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLayout>
#include <QHash>
#include <functional>
#include <optional>

class QAbstractScrollArea;
class QMenu;
class QPlainTextEdit;
class QTextEdit;
class SpellCheckThread;
class SpellUnderlines;

class SpellCheckHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static constexpr int kMostSuggestions = 5;
    static constexpr int kBulkCharacters = 2000;
    static constexpr int kSliceMs = 4;               // a pass's work between two turns of the event loop

    explicit SpellCheckHighlighter(QTextEdit* area);
    explicit SpellCheckHighlighter(QPlainTextEdit* area);
    ~SpellCheckHighlighter() override;

    // Checks document from now on: the area's own after it was given
    // another (QTextEdit::setDocument). Qt clears the formats of the
    // document before, laying it out again: it should be gone or empty by
    // then. A document followed while empty and filled after in one edit
    // is only marked as it fills (rule 2).
    void follow(QTextDocument* document);

    // Words wait for their answers or paragraphs for their underlines.
    bool isChecking() const;
    // The dictionary's name ("en_US") once the worker has chosen it; empty
    // before, and for good when there is none.
    QString dictionaryName() const { return mDictionaryName; }
    bool hasNoDictionary() const { return mNoDictionary; }
    // Whether word is known to be misspelt (an answer kept; false before it).
    bool isMisspelt(const QString& word) const { return mMisspelt.value(word, false); }

    // The misspelt words of block as drawn: (start in the block, length).
    static QList<std::pair<int, int>> misspeltRanges(const QTextBlock& block);
    // Calls found(start, length) for each word of text that is checked.
    static void forEachWord(const QString& text, const std::function<void(qsizetype, qsizetype)>& found);

    std::function<void()> checkedHandler;

    // Tests: the languages taken as the interface's (none: the application's).
    static void testOnlySetLanguages(const std::optional<QStringList>& languages);

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SpellCheckHighlighter(QAbstractScrollArea* area, QTextDocument* document);
    void pp_contentsChange(int from, int removed, int added);
    // The misspelt words of text known so far; the words not answered yet
    // are asked for, and unanswered is set.
    QList<std::pair<int, int>> pp_misspeltIn(const QString& text, bool& unanswered);
    void pp_ask(const QString& word);
    void pp_sendAsked();
    void pp_startPass();
    void pp_passSlice();
    bool pp_settle(QTextBlock block);                // whether its misspelt words changed
    void pp_underlinesChanged();
    void pp_dictionaryChosen(const QString& name);
    void pp_wordsChecked(const QStringList& misspelt, const QStringList& correct);
    void pp_suggestionsFound(const QString& word, const QStringList& suggestions);
    void pp_workerIdle();
    void pp_endIfIdle();
    void pp_contextMenu(const QPoint& globalPos, const QTextCursor& at);
    void pp_showMenu();

    QPointer<QAbstractScrollArea> mArea;
    QPointer<SpellUnderlines> mUnderlines;           // a child of the area
    std::function<QMenu*()> mStandardMenu;
    std::function<QTextCursor(const QPoint&)> mCursorAt; // viewport coordinates
    std::function<QTextCursor()> mTextCursor;
    SpellCheckThread* mWorker = nullptr;             // a child of this object

    QHash<QString, bool> mMisspelt;                  // every answer kept: word -> misspelt
    QSet<QString> mAsked;                            // asked, not answered yet
    QStringList mToAsk;                              // to send with the next batch
    QHash<QString, QStringList> mSuggestions;        // answers kept for the menu
    QString mDictionaryName;
    bool mNoDictionary = false;

    bool mBulk = false;                              // highlightBlock only marks (rule 2)
    bool mPassActive = false;
    bool mPassAgain = false;                         // another pass once this one ends
    bool mSliceQueued = false;
    int mPassPosition = 0;                           // the paragraph the pass goes on from
    bool mWasChecking = false;

    // The menu waiting for its suggestions.
    struct MenuRequest {
        QPointer<QMenu> menu;
        QString word;
        int start = 0;
        QPoint globalPos;
    };
    std::optional<MenuRequest> mMenuRequest;
};
