/*
 * Writes both lines with a single fwrite call and flushes at once, leaving standard output
 * untouched.
 */
#include "citation/EngineErrorSink.h"

#include <cstdio>

void EngineErrorSink::report(const ErrorReport& report)
{
    const QByteArray text = report.message.toUtf8() + '\n' + QByteArray::number(report.code) + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}
