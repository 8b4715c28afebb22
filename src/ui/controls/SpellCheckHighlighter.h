#pragma once
// SpellCheckHighlighter: checks the spelling of what a text area shows, as
// the person types or pastes, and underlines each misspelt word with a red
// wavy line; the area's context menu then starts with up to five
// suggestions for the word under the pointer, a choice replacing the word.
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
//     answers already kept: a word not yet answered is asked for and its
//     paragraph is marked as waiting (block user data, never the block
//     state, which would make Qt redraw every following paragraph).
//  2. A large change (a paste of more than kBulkCharacters) is not even
//     read there: its paragraphs are only marked, and a pass over the text
//     in slices of the event loop (kSliceMs each) collects their words.
//  3. When every word asked has its answer, a pass in slices draws the
//     lines of the waiting paragraphs and unmarks them; the paragraphs whose
//     lines changed are laid out again in runs of neighbours, each as long
//     as the last one's time allows (about kLayoutMs): Qt walks the rest of
//     the document at each layout, and merges every recorded change into
//     the next one, so a run never leaves a change behind.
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

class SpellCheckHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static constexpr int kMostSuggestions = 5;
    static constexpr int kBulkCharacters = 2000;
    static constexpr int kSliceMs = 4;               // a slice's work before the layout it ends with
    static constexpr int kLayoutMs = 4;              // what laying out one run of paragraphs may take
    static constexpr int kShortestLayoutRun = 2048;  // characters
    static constexpr int kLongestLayoutRun = 16384;

    explicit SpellCheckHighlighter(QTextEdit* area);
    explicit SpellCheckHighlighter(QPlainTextEdit* area);
    ~SpellCheckHighlighter() override;

    // Words wait for their answers or paragraphs for their underlines.
    bool isChecking() const;
    // The dictionary's name ("en_US") once the worker has chosen it; empty
    // before, and for good when there is none.
    QString dictionaryName() const { return mDictionaryName; }
    bool hasNoDictionary() const { return mNoDictionary; }
    // Whether word is known to be misspelt (an answer kept; false before it).
    bool isMisspelt(const QString& word) const { return mMisspelt.value(word, false); }

    // What a misspelt word is drawn with.
    static QTextCharFormat misspeltFormat();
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
    // The lines of the misspelt words of text known so far; the words not
    // answered yet are asked for, and unanswered is set.
    QList<QTextLayout::FormatRange> pp_linesFor(const QString& text, bool& unanswered);
    void pp_ask(const QString& word);
    void pp_sendAsked();
    void pp_startPass();
    void pp_passSlice();
    bool pp_settle(QTextBlock block);                // whether it must be laid out again
    void pp_dictionaryChosen(const QString& name);
    void pp_wordsChecked(const QStringList& misspelt, const QStringList& correct);
    void pp_suggestionsFound(const QString& word, const QStringList& suggestions);
    void pp_workerIdle();
    void pp_endIfIdle();
    void pp_contextMenu(const QPoint& globalPos, const QTextCursor& at);
    void pp_showMenu();

    QPointer<QAbstractScrollArea> mArea;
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
    int mLayoutRun = 4096;                           // characters laid out at once, adapted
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
