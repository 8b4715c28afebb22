// text_editor_bench [runs] [library folder]: the styled-text editor and the
// panels that save to a library, offscreen, each measured over several runs
// (the machine is shared: the spread is printed with the median):
//   synopsis  a 1 MB RTF synopsis of 5,000 styled paragraphs (bold, italic,
//             coloured and sized runs, the four alignments in turn): shown
//             (setText and the first paint), text() written back, and 200
//             keys typed at the end and 200 in the middle, each followed by
//             the events it brings and a paint: the 99th percentile; then the
//             event loop's longest wait (a 5 ms timer) while the spelling of
//             the whole synopsis is checked.
//   saves     on a library of 100,000 books (made in the folder, or taken
//             from it when a previous run made it): a reviews panel's save
//             and a membership editor's commit, each on a writer of the
//             library, and the event loop's longest wait until it is done.
// Goals: shown < 300 ms, text() < 200 ms, keys painted within 16 ms (99th
// percentile), no wait over 16 ms while spelling is checked, no wait over
// 50 ms while a save runs. Run the waits under `nice -n -10` on a shared
// machine.
#include "BenchProse.h"
#include "BenchSupport.h"
#include "GeneratedLibrary.h"

#include "core/RtfWriter.h"
#include "core/ZNTNotificationCenter.h"
#include "core/Variant.h"
#include "library/LibraryCollections.h"
#include "ui/shared/AppShell.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/forms/BookCollectionEditView.h"
#include "ui/forms/BookReviewsEditorView.h"
#include "ui/forms/TextEditorView.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <cstdio>
#include <map>

using namespace BenchProse;

namespace {

// 5,000 paragraphs of prose, each with a few styled runs, about 1 MB as RTF.
StyledText synopsis()
{
    const QStringList sentences = prose(qsizetype(1.15 * 1024 * 1024)).split(QStringLiteral(". "), Qt::SkipEmptyParts);
    const int paragraphs = 5000;
    const qsizetype per = std::max<qsizetype>(1, sentences.size() / paragraphs);
    StyledText runs;
    static const ParagraphAlignment kTurns[] = {ParagraphAlignment::Natural, ParagraphAlignment::Centre,
                                                ParagraphAlignment::Right, ParagraphAlignment::Justified};
    for (int p = 0; p < paragraphs; ++p) {
        QString text = sentences.mid(p * per, per).join(QStringLiteral(". ")).simplified() + QLatin1Char('.');
        const QStringList words = text.split(QLatin1Char(' '));
        StyleRun head;
        head.bold = true;
        head.alignment = kTurns[p % 4];
        head.text = words.value(0) + QLatin1Char(' ');
        StyleRun middle = head;
        middle.bold = false;
        middle.italic = p % 3 == 0;
        middle.textColor = p % 5 == 0 ? 0x884400 : 0;
        middle.size = p % 7 == 0 ? 14 : 0;
        middle.font = p % 11 == 0 ? QStringLiteral("DejaVu Serif") : QString();
        middle.text = words.mid(1, 6).join(QLatin1Char(' ')) + QLatin1Char(' ');
        StyleRun rest = head;
        rest.bold = false;
        rest.text = words.mid(7).join(QLatin1Char(' ')) + QLatin1Char('\n');
        for (const StyleRun& run : {head, middle, rest})
            appendStyleRun(runs, run);
    }
    return runs;
}

struct Figures {
    std::map<std::string, QList<double>> values;
    void add(const std::string& name, double value) { values[name].append(value); }
    QString spread(const std::string& name) const
    {
        const QList<double>& v = values.at(name);
        return QStringLiteral("median %1 (%2 to %3, %4 runs)")
            .arg(percentile(v, 0.5), 0, 'f', 1)
            .arg(*std::min_element(v.cbegin(), v.cend()), 0, 'f', 1)
            .arg(*std::max_element(v.cbegin(), v.cend()), 0, 'f', 1)
            .arg(v.size());
    }
    double median(const std::string& name) const { return percentile(values.at(name), 0.5); }
};

double typeKeys(TextEditorView& editor, int count)
{
    QTextEdit* area = editor.TextEditor();
    const QString typed = QStringLiteral("and then the strnager whispered a few more wrods into the quiet evening ");
    QList<double> keys;
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.restart();
        typeKey(area, typed.at(i % typed.size()));
        QCoreApplication::processEvents();
        area->viewport()->repaint();
        keys.append(clock.nsecsElapsed() / 1e6);
    }
    return percentile(keys, 0.99);
}

// A notification centre for the panels' posts, as the application has one.
class BenchShell final : public AppShell {
public:
    BenchShell() { mPrevious = AppShell::install(this); }
    ~BenchShell() override { AppShell::install(mPrevious); }
    ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCenter() override { return &mCentre; }
    AppPreference* preferences() override { return nullptr; }
    const AppLists* lists() const override { return nullptr; }
    const AppLocalizedLists* localizedLists() const override { return nullptr; }
    FolderItem documentsFolder() override { return FolderItem(); }
    QWidget* activeLibraryWindow() override { return nullptr; }
    bool WebServerStart(const AppDatabaseRef&) override { return false; }
    bool WebServerStop() override { return true; }
    bool WebServerActive() override { return false; }

private:
    ZNTCoreNotificationLib::ZNTNotificationCenter mCentre;
    AppShell* mPrevious = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/text_editor_bench-library");
    if (!QFile::exists(QStringLiteral("/usr/share/hunspell/en_US.dic"))) {
        std::fprintf(stderr, "no en_US hunspell dictionary (hunspell-en-us)\n");
        return 1;
    }
    SpellCheckHighlighter::testOnlySetLanguages(QStringList{QStringLiteral("en-US")});
    BenchShell shell;
    const StyledText text = synopsis();
    const QString rtf = RtfWriter::write(text);
    qsizetype paragraphs = 0;
    for (const StyleRun& run : text)
        paragraphs += run.text.count(QLatin1Char('\n'));
    std::printf("synopsis: %.2f MB of RTF, %lld paragraphs in %lld runs\n", rtf.size() / 1048576.0,
                static_cast<long long>(paragraphs), static_cast<long long>(text.size()));

    Figures figures;
    for (int run = 0; run < runs; ++run) {
        TextEditorView editor;
        editor.resize(700, 600);
        editor.show();
        SpellCheckHighlighter* spelling = editor.spelling();
        runEventsUntil([&] { return !spelling->dictionaryName().isEmpty() || spelling->hasNoDictionary(); }, 20000);
        QElapsedTimer clock;
        clock.start();
        editor.setText(rtf);
        editor.TextEditor()->viewport()->repaint();
        figures.add("shown", clock.nsecsElapsed() / 1e6);
        LoopGapMeter meter;
        meter.start();
        clock.restart();
        runEventsUntil([&] { return !spelling->isChecking(); }, 120000);
        figures.add("checked", clock.nsecsElapsed() / 1e6);
        figures.add("wait while checked", double(meter.stop()));
        clock.restart();
        const QString back = editor.text();
        figures.add("text()", clock.nsecsElapsed() / 1e6);
        if (back.size() < rtf.size() / 2) {
            std::fprintf(stderr, "text() gave %lld characters\n", static_cast<long long>(back.size()));
            return 1;
        }
        editor.TextEditor()->moveCursor(QTextCursor::End);
        figures.add("keys at the end p99", typeKeys(editor, 200));
        QTextCursor middle(editor.TextEditor()->document()->findBlockByNumber(2500));
        middle.movePosition(QTextCursor::EndOfBlock);
        editor.TextEditor()->setTextCursor(middle);
        editor.TextEditor()->ensureCursorVisible();
        figures.add("keys in the middle p99", typeKeys(editor, 200));
        std::printf("run %d: shown %.0f ms, text() %.0f ms, checked %.0f ms with longest wait %.0f ms, keys p99 %.1f / %.1f ms\n",
                    run + 1, figures.values["shown"].last(), figures.values["text()"].last(), figures.values["checked"].last(),
                    figures.values["wait while checked"].last(), figures.values["keys at the end p99"].last(),
                    figures.values["keys in the middle p99"].last());
        std::fflush(stdout);
    }

    // ---- saves on a library of 100,000 books
    const AppDatabaseRef library = openGeneratedLibrary("text_editor_bench", folder, 100000, LibraryGenerator(), 0);
    if (!library)
        return 1;
    const AppBookRef book = library->bookByID(50000);
    const QStringList series = LibraryCollections(*library).listOfCollectionNames();
    if (!book || series.isEmpty()) {
        std::fprintf(stderr, "no book 50000 or no series in %s\n", qPrintable(folder));
        return 1;
    }
    QWidget host;
    host.resize(900, 700);
    host.show();
    for (int run = 0; run < runs; ++run) {
        QPointer<BookReviewsEditorView> panel = new BookReviewsEditorView(&host);
        panel->show();
        panel->setSource(objectVariant(book));
        runEventsUntil([&] { return !panel->isLoading(); }, 20000);
        panel->BtnReviews()->actionHandler(0);
        panel->TextContent()->setPlainText(QStringLiteral("Review %1 of the bench.").arg(run));
        LoopGapMeter meter;
        meter.start();
        panel->BtnSave()->click();
        const bool saved = runEventsUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return panel.isNull();
        }, 30000);
        figures.add("wait while reviews saved", double(meter.stop()));
        if (!saved) {
            std::fprintf(stderr, "the reviews were not saved\n");
            return 1;
        }

        auto* editor = new BookCollectionEditView(&host);
        editor->show();
        editor->setBook(book);
        runEventsUntil([&] { return !editor->isLoading(); }, 20000);
        // In one run a series is added, in the next it goes again: each commit changes something.
        if (editor->ListCollections()->count() > 0) {
            editor->ListCollections()->selectAll();
            editor->p_remove();
        } else {
            editor->p_addCollection(library->collection(series.at(run % series.size()), BookDetails()));
        }
        LoopGapMeter commitMeter;
        commitMeter.start();
        editor->p_commit();
        runEventsUntil([&] { return !editor->isCommitting(); }, 30000);
        figures.add("wait while memberships saved", double(commitMeter.stop()));
        delete editor;
        std::printf("save run %d: reviews %.0f ms, memberships %.0f ms longest wait\n", run + 1,
                    figures.values["wait while reviews saved"].last(), figures.values["wait while memberships saved"].last());
        std::fflush(stdout);
    }

    for (const auto& [name, values] : figures.values)
        std::printf("%-30s %s ms\n", name.c_str(), qPrintable(figures.spread(name)));
    printGoal("1 MB synopsis shown within 300 ms", figures.median("shown") < 300, figures.spread("shown"));
    printGoal("text() within 200 ms", figures.median("text()") < 200, figures.spread("text()"));
    printGoal("keys at the end painted within 16 ms (99th percentile)", figures.median("keys at the end p99") <= 16,
              figures.spread("keys at the end p99"));
    printGoal("keys in the middle painted within 16 ms (99th percentile)", figures.median("keys in the middle p99") <= 16,
              figures.spread("keys in the middle p99"));
    printGoal("no wait over 16 ms while spelling is checked", figures.median("wait while checked") <= 16,
              figures.spread("wait while checked"));
    printGoal("no wait over 50 ms while reviews are saved", figures.median("wait while reviews saved") <= 50,
              figures.spread("wait while reviews saved"));
    printGoal("no wait over 50 ms while memberships are saved", figures.median("wait while memberships saved") <= 50,
              figures.spread("wait while memberships saved"));
    return 0;
}
