// Reads and writes a book-sized RTF document (about 2 MB: paragraphs of
// mixed styles, escapes and \uN characters) and reports MB/s of RTF.
#include "core/RtfReader.h"
#include "core/RtfWriter.h"

#include <benchmark/benchmark.h>

namespace {

StyledText bookRuns()
{
    StyledText runs;
    const QString words = QString::fromUtf8("Lorem ipsum {dolor} sit amet, caf\u00e9 na\u00efve \u201cquoted\u201d \u041f\u0440\u0438\u0432\u0435\u0442 ");
    // The remainders vary the styles independently, so the whole combination repeats only every
    // 210 paragraphs. Paragraph 7, for example, is neither bold nor italic, has size 12, Helvetica
    // and the colour 0xC00000.
    for (int i = 0; i < 6000; ++i) {
        StyleRun plain;
        plain.text = words + words;
        StyleRun styled;
        styled.text = words;
        styled.bold = i % 2 == 0;
        styled.italic = i % 3 == 0;
        styled.size = 10 + i % 5;
        styled.font = i % 2 ? QStringLiteral("Helvetica") : QStringLiteral("Times New Roman");
        styled.textColor = i % 7 ? 0 : 0xC00000;
        StyleRun end;
        end.text = QStringLiteral("\n");
        appendStyleRun(runs, plain);
        appendStyleRun(runs, styled);
        appendStyleRun(runs, end);
    }
    return runs;
}

const StyledText& book()
{
    // Built on the first call and kept, so every benchmark works on the same runs.
    static const StyledText runs = bookRuns();
    return runs;
}

const QString& bookRtf()
{
    static const QString rtf = RtfWriter::write(book());
    return rtf;
}

void BM_RtfRead(benchmark::State& state)
{
    // Fetched before the loop, so that building and writing the document stay out of the measured
    // time.
    const QString& rtf = bookRtf();
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::read(rtf));
    // size() counts UTF-16 units, so the rate is in characters of RTF, not in the bytes the
    // QString occupies.
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void BM_RtfToPlainText(benchmark::State& state)
{
    const QString& rtf = bookRtf();
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::toPlainText(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void BM_RtfWrite(benchmark::State& state)
{
    const StyledText& runs = book();
    // The rate counts the RTF produced, not the styled text taken in, which makes it comparable
    // with the reading benchmarks.
    const qsizetype size = bookRtf().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfWriter::write(runs));
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfToPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
