// Reads and writes a large NCX table of contents (a reference work with
// thousands of entries, three levels deep) through the metadata model.
#include "ebook/metadata/ZNTNCXPackage.h"

#include <benchmark/benchmark.h>

using namespace ZNTNCXLib;

namespace {

// Each part holds 10 chapters and each chapter 5 sections, so a part adds 1 + 10 + 50 = 61 points
// to the text.
QString makeNcx(int parts)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
                                  "<head><meta name=\"dtb:uid\" content=\"bench\"/></head>\n"
                                  "<docTitle><text>Bench</text></docTitle>\n<navMap>\n");
    int order = 0;
    // Returns a navPoint that is still open, so that children can follow inside it; the caller
    // appends the closing tag. Calls have to come in document order, because order numbers them:
    // part 0 gets 1, its first chapter 2, that chapter's sections 3 to 7.
    auto point = [&](const QString& label, const QString& src) {
        ++order;
        // The two-argument arg() fills %2 and %3 in one pass, so a percent sign in a label is not
        // taken for a place marker.
        return QStringLiteral("<navPoint id=\"n%1\" playOrder=\"%1\"><navLabel><text>%2</text></navLabel><content src=\"%3\"/>")
            .arg(order).arg(label, src);
    };
    for (int p = 0; p < parts; ++p) {
        text += point(QStringLiteral("Part %1").arg(p), QStringLiteral("part%1.xhtml").arg(p));
        for (int c = 0; c < 10; ++c) {
            text += point(QStringLiteral("Chapter %1.%2").arg(p).arg(c), QStringLiteral("part%1.xhtml#c%2").arg(p).arg(c));
            for (int s = 0; s < 5; ++s)
                text += point(QStringLiteral("Section %1").arg(s), QStringLiteral("part%1.xhtml#c%2s%3").arg(p).arg(c).arg(s)) + QStringLiteral("</navPoint>");
            text += QStringLiteral("</navPoint>");
        }
        text += QStringLiteral("</navPoint>\n");
    }
    return text + QStringLiteral("</navMap>\n</ncx>\n");
}

void BM_ReadNcx(benchmark::State& state)
{
    const QString text = makeNcx(int(state.range(0)));
    for (auto _ : state) {
        ZNTNCXPackage package(text);
        benchmark::DoNotOptimize(package.navMap());
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    // 10 parts make 610 points, 100 parts 6,100.
    state.counters["points"] = double(state.range(0) * 61);
}

void BM_WriteNcx(benchmark::State& state)
{
    const QString text = makeNcx(int(state.range(0)));
    // Built once outside the loop, so that only toString() is timed.
    ZNTNCXPackage package(text);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString written = package.toString();
        // size() counts UTF-16 units, which equal bytes as long as the text is ASCII, as the
        // generated labels are.
        bytes += written.size();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(bytes);
}

} // namespace

BENCHMARK(BM_ReadNcx)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNcx)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
