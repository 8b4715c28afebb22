/*
 * Builds repeatable input for text benchmarks, feeds it to a widget key by key and sums up the
 * timings. The text comes from one generator with a fixed seed, which the word choice and the
 * misspelling both draw from in turn. Adding, dropping or reordering a draw, or editing the word
 * list, therefore changes the text that follows.
 */
#pragma once
// Prose for the text benchmarks: common words in sentences and paragraphs,
// one word in forty misspelt, the same for a given size on every run; keys
// typed as a person types them; percentiles of timings. Header-only.

#include <QApplication>
#include <QWidget>
#include <QKeyEvent>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>

namespace BenchProse {

// Entries must be non-empty Latin-1, since the first letter of a sentence's opening word is
// capitalised by index.
inline const char* const kWords[] = {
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

inline QString misspelt(QString word, QRandomGenerator& random)
{
    if (word.size() < 4)
        return word + QStringLiteral("q");
    // The index runs from 1 to size - 2, so the first letter stays put and i + 1 is still inside:
    // "river" with i = 3 becomes "rivre".
    const int i = 1 + int(random.bounded(word.size() - 2));
    std::swap(word[i], word[i + 1]);
    return word;
}

// Whole paragraphs are added until size is reached, so the result usually runs past it, and a
// shorter text is a prefix of a longer one.
inline QString prose(qsizetype size)
{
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

// sendEvent delivers directly, so the widget has handled both press and release on return, and
// timing this call covers that work.
inline void typeKey(QWidget* area, QChar c)
{
    const int key = c == QLatin1Char(' ') ? Qt::Key_Space : int(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(area, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(area, &release);
}

// Takes the nearest rank in a sorted copy; values must not be empty and p runs from 0 to 1.
inline double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // For ten values, p = 0.5 gives int(4.5 + 0.5) = 5, the sixth smallest.
    const qsizetype at = std::min(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5));
    return values.at(at);
}

} // namespace BenchProse
