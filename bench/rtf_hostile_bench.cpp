// Reads RTF files of shapes that no real writer makes but a hostile or
// broken one can: a long Shift-JIS run whose trail bytes are written as
// themselves, tiny groups (one format, and alternating formats) and a huge
// font table. Each shape is read at growing sizes, each read in a child
// process of its own, and the program prints the time and the child's peak
// memory (which includes the input itself). Linear time shows as a steady
// MB/s; bounded memory as a peak that stays a small multiple of the input.
//
// Usage: rtf_hostile_bench [largest size in MB, default 50]
#include "core/RtfReader.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Shape {
    const char* name;
    QByteArray head;
    std::function<QByteArray(qsizetype)> unit; // the repeated piece, by index
    QByteArray tail;
};

QByteArray document(const Shape& shape, qsizetype bytes)
{
    QByteArray rtf = shape.head;
    rtf.reserve(bytes + 64);
    for (qsizetype i = 0; rtf.size() < bytes; ++i)
        rtf += shape.unit(i);
    rtf += shape.tail;
    return rtf;
}

// Runs one read in a child; prints its line. The child's figures come back
// through its exit: time on the pipe, memory from wait4.
void measure(const Shape& shape, qsizetype bytes)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const QByteArray rtf = document(shape, bytes);
        QElapsedTimer timer;
        timer.start();
        const std::optional<StyledText> runs = RtfReader::read(rtf);
        const qint64 ms = timer.elapsed();
        qint64 chars = 0;
        for (const StyleRun& run : runs.value_or(StyledText()))
            chars += run.text.size();
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%lld %lld %lld\n", static_cast<long long>(ms),
                                    static_cast<long long>(runs ? runs->size() : -1), static_cast<long long>(chars));
        if (write(pipeEnds[1], line, size_t(n)) != n)
            _exit(2);
        _exit(0);
    }
    close(pipeEnds[1]);
    char line[128] = {};
    const ssize_t got = read(pipeEnds[0], line, sizeof line - 1);
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    long long ms = -1, runs = -1, chars = -1;
    if (got > 0)
        std::sscanf(line, "%lld %lld %lld", &ms, &runs, &chars);
    const double mb = double(bytes) / (1024.0 * 1024.0);
    std::printf("%-24s %8.1f MB %9lld ms %8.1f MB/s %8lld runs %10lld chars   peak %6.0f MB\n", shape.name, mb, ms,
                ms > 0 ? mb * 1000.0 / double(ms) : 0.0, runs, chars, double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const double largest = argc > 1 ? std::atof(argv[1]) : 50.0;
    const Shape shapes[] = {
        {"Shift-JIS run", "{\\rtf1\\ansi\\ansicpg932\\deff0 ", [](qsizetype) { return QByteArray("\\'82a"); }, "}"},
        {"tiny groups, one format", "{\\rtf1\\ansi ", [](qsizetype) { return QByteArray("{\\b a}"); }, "}"},
        {"tiny groups, alternating", "{\\rtf1\\ansi ", [](qsizetype) { return QByteArray("{\\b a}{b}"); }, "}"},
        {"font entries", "{\\rtf1\\ansi{\\fonttbl",
         [](qsizetype i) -> QByteArray { return "{\\f" + QByteArray::number(i) + "\\fcharset0 Font " + QByteArray::number(i) + ";}"; },
         "}text}"},
    };
    std::printf("Reading RTF bytes (the file path); peak memory is the whole child process, input included.\n");
    for (const Shape& shape : shapes) {
        for (const double mb : {0.4, 4.0, largest}) {
            if (mb <= largest)
                measure(shape, qsizetype(mb * 1024 * 1024));
        }
    }
    return 0;
}
