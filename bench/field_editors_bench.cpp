// field_editors_bench [megabytes]: the note editor, offscreen, checking its
// spelling with the system's en_US hunspell dictionary:
//   paste   prose (default 1 MB: common words, one in forty misspelt, in
//           sentences and paragraphs) pasted into the editor: the paste call
//           itself, the time from its return until every word is checked
//           and drawn, and the event loop's longest wait (a 5 ms timer)
//           meanwhile.
//   typing  300 keys typed into a checked paragraph in the middle of that
//           text, each followed by the events it brings and a paint of the
//           text: the median, 99th percentile and slowest key.
// Goals: checked within 3 s with no wait over 16 ms; keys painted within
// 16 ms at the 99th percentile.
#include "BenchSupport.h"

#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/controls/SpellDictionary.h"
#include "ui/forms/NoteEditView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>

namespace {

// Builds a repeatable text, pastes it into an editor whose spelling checker has been deleted, then
// into one that checks, and finally types into the second. Both pastes go through the
// application's clipboard, and everything is timed around one event loop, so the gap meter shows
// how long other events are held up. The order matters: the dictionary must be ready before the
// timed paste, and typing needs the filled, checked document that the paste leaves. A missing
// dictionary or short paste ends the run with status 1, while a missed goal still returns 0.
const char* const kWords[] = {
    "the", "of", "and", "a", "to", "in", "is", "you", "that", "it", "he", "was", "for", "on", "are", "as", "with",
    "his", "they", "at", "be", "this", "have", "from", "or", "one", "had", "by", "word", "but", "not", "what", "all",
    "were", "we", "when", "your", "can", "said", "there", "use", "an", "each", "which", "she", "do", "how", "their",
    "if", "will", "up", "other", "about", "out", "many", "then", "them", "these", "so", "some", "her", "would",
    "make", "like", "him", "into", "time", "has", "look", "two", "more", "write", "go", "see", "number", "no", "way",
    "could", "people", "my", "than", "first", "water", "been", "call", "who", "oil", "its", "now", "find", "long",
    "down", "day", "did", "get", "come", "made", "may", "part", "library", "book", "river", "mountain", "garden",
    "window", "letter", "morning", "evening", "journey", "story", "chapter", "question", "answer", "village",
    "winter", "summer", "silence", "history", "memory", "promise", "stranger", "harbour", "kitchen", "candle",
    "forest", "market", "station", "painter", "teacher", "doctor", "brother", "sister", "daughter", "neighbour",
    "remember", "wonder", "believe", "carried", "whispered", "travelled", "quietly", "suddenly", "perhaps",
    "beautiful", "ordinary", "difficult", "important", "different", "together", "although", "because", "through",
};

// Words under four letters get a "q" at the end ("the" becomes "theq"), and longer ones have two
// neighbouring letters swapped. The first letter is never moved, and i + 1 stays inside the word:
// for "water" i is 1 to 3, and i = 2 gives "waetr".
QString misspelt(QString word, QRandomGenerator& random)
{
    if (word.size() < 4)
        return word + QStringLiteral("q");
    const int i = 1 + int(random.bounded(word.size() - 2));
    std::swap(word[i], word[i + 1]);
    return word;
}

// Length is counted in characters and tested only between paragraphs, so the text reaches at least
// the size asked for and usually runs past it by part of a paragraph. A size of zero gives an
// empty text.
QString prose(qsizetype size)
{
    // The fixed seed makes the same size give the same text on each run, so that timings can be
    // compared.
    QRandomGenerator random(20240611);
    const int count = int(sizeof(kWords) / sizeof(kWords[0]));
    QString text;
    text.reserve(size + 200);
    while (text.size() < size) {
        const int sentences = 3 + int(random.bounded(5));
        for (int s = 0; s < sentences; ++s) {
            const int words = 6 + int(random.bounded(14));
            for (int w = 0; w < words; ++w) {
                QString word = QString::fromLatin1(kWords[random.bounded(count)]);
                if (random.bounded(40) == 0)
                    word = misspelt(word, random);
                // Capitalised after the misspelling, which leaves the first letter in place, so a
                // misspelt word can open a sentence too.
                if (w == 0)
                    word[0] = word[0].toUpper();
                text += word;
                text += w + 1 == words ? QStringLiteral(". ") : QStringLiteral(" ");
            }
        }
        text += QLatin1Char('\n');
    }
    return text;
}

// Delivers the press and release straight to the widget. sendEvent() returns only when the event
// has been handled and does not take ownership, so both events can live on the stack.
void typeKey(QWidget* area, QChar c)
{
    // Qt's letter key codes are those of the capitals, so "a" is sent as key 0x41 while the
    // event's text keeps the lower-case letter that gets inserted.
    const int key = c == QLatin1Char(' ') ? Qt::Key_Space : int(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(area, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(area, &release);
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const qsizetype at = std::min(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5));
    return values.at(at);
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, whose constructor settles the platform plugin.
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    // An argument that is not a number reads as 0 and is raised to 0.01, which gives a text of
    // about 10,485 characters.
    const double megabytes = argc > 1 ? std::max(0.01, std::atof(argv[1])) : 1.0;
    if (!QFile::exists(QStringLiteral("/usr/share/hunspell/en_US.dic"))) {
        std::fprintf(stderr, "no en_US hunspell dictionary (hunspell-en-us)\n");
        return 1;
    }
    SpellCheckHighlighter::testOnlySetLanguages(QStringList{QStringLiteral("en-US")});
    const QString text = prose(qsizetype(megabytes * 1024 * 1024));

    // What Qt's text area itself costs: the same paste into one that checks
    // nothing, and the event loop's longest wait over the next two seconds.
    {
        NoteEditView plainNote{QString()};
        QTextEdit* plain = plainNote.TextData();
        // Removed before the paste, so that none of the baseline's text is checked.
        delete plainNote.spelling();
        plainNote.show();
        QApplication::clipboard()->setText(text);
        QElapsedTimer clock;
        clock.start();
        plain->paste();
        const double pasteMs = clock.nsecsElapsed() / 1e6;
        LoopGapMeter meter;
        meter.start();
        runEventsUntil([&] { return meter.elapsed() >= 2000; }, 5000);
        const qint64 gap = meter.stop();
        std::printf("baseline, no checking: paste() %.0f ms; longest wait over the next 2 s %lld ms (at %lld ms)\n",
                    pasteMs, gap, meter.longestEndedAt());
    }

    NoteEditView editor{QString()};
    editor.show();
    QTextEdit* area = editor.TextData();
    SpellCheckHighlighter* spelling = editor.spelling();
    // The dictionary loads on the worker when the editor opens.
    runEventsUntil([&] { return !spelling->dictionaryName().isEmpty() || spelling->hasNoDictionary(); }, 20000);
    if (spelling->hasNoDictionary()) {
        std::fprintf(stderr, "the editor found no dictionary\n");
        return 1;
    }

    // ---- paste
    area->setFocus();
    QApplication::clipboard()->setText(text);
    QElapsedTimer clock;
    clock.start();
    area->paste();
    const double pasteMs = clock.nsecsElapsed() / 1e6;
    // The document counts one character more than its text, for the final paragraph's end, so a
    // complete paste never falls below text.size().
    if (area->document()->characterCount() < text.size()) {
        std::fprintf(stderr, "the paste did not arrive (%d characters)\n", int(area->document()->characterCount()));
        return 1;
    }
    // Started after paste() has returned, so the time that call itself blocks is reported as
    // pasteMs and not as a wait of the event loop.
    LoopGapMeter meter;
    meter.start();
    clock.restart();
    const bool checked = runEventsUntil([&] { return !spelling->isChecking(); }, 60000);
    const double checkMs = clock.nsecsElapsed() / 1e6;
    const qint64 gap = meter.stop();
    int underlined = 0;
    // Reads the formats laid over each block's layout, where a syntax highlighter puts its marks,
    // not the document's own character formats. Each range counts, so a word misspelt in two
    // places counts twice.
    for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            underlined += range.format.underlineStyle() == QTextCharFormat::WaveUnderline ? 1 : 0;
    std::printf("paste: %.2f MB, %d paragraphs; paste() %.0f ms; checked %.0f ms later; %d words underlined; "
                "longest wait %lld ms (at %lld ms)\n",
                text.size() / 1048576.0, area->document()->blockCount(), pasteMs, checkMs, underlined, gap,
                meter.longestEndedAt());

    // ---- typing into a checked paragraph in the middle
    QTextCursor cursor(area->document()->findBlockByNumber(area->document()->blockCount() / 2));
    // A generated paragraph ends in a full stop and a space, so the first typed letter starts a
    // new word there.
    cursor.movePosition(QTextCursor::EndOfBlock);
    area->setTextCursor(cursor);
    area->ensureCursorVisible();
    // Lets pending checks finish first, so that the early keys are not charged for them.
    runEventsUntil([&] { return !spelling->isChecking(); }, 10000);
    // Holds two misspelt words, so typing covers wrong words as well as right ones. Its 72
    // characters end in a space, which keeps the repeats apart: 300 keys are four rounds and 12
    // more characters.
    const QString typed = QStringLiteral("and then the strnager whispered a few more wrods into the quiet evening ");
    QList<double> keys;
    for (int i = 0; i < 300; ++i) {
        clock.restart();
        typeKey(area, typed.at(i % typed.size()));
        QCoreApplication::processEvents();
        // repaint() paints before it returns, where update() would only queue a paint and leave it
        // outside the measured time.
        area->viewport()->repaint();
        keys.append(clock.nsecsElapsed() / 1e6);
    }
    runEventsUntil([&] { return !spelling->isChecking(); }, 10000);
    const double median = percentile(keys, 0.5);
    const double p99 = percentile(keys, 0.99);
    const double slowest = *std::max_element(keys.cbegin(), keys.cend());
    std::printf("typing: %d keys, key to paint median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms\n",
                int(keys.size()), median, p99, slowest);

    // The 3 s limit is not scaled with the size argument.
    printGoal("1 MB pasted into the note editor checked within 3 s", checked && checkMs <= 3000,
              QStringLiteral("%1 ms").arg(checkMs, 0, 'f', 0));
    printGoal("no event-loop wait over 16 ms while it is checked", gap <= 16, QStringLiteral("%1 ms").arg(gap));
    printGoal("a key typed into checked text painted within 16 ms (99th percentile)", p99 <= 16,
              QStringLiteral("%1 ms").arg(p99, 0, 'f', 2));
    return 0;
}
