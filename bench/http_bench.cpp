// The HTTP message model on the server's hot path: a browser's request head
// parsed, and a page response written.
#include "http/BaseServer.h"
#include "http/Request.h"

#include <benchmark/benchmark.h>

namespace {

// Times the building of a request from a fixed head, and the making and serialising of a 20 KiB
// page and of a 404 answer. Each function registers itself with the benchmark library, whose main
// function at the end runs them.
const QByteArray kHead =
    "GET /library/genres/science%20fiction.html?sort=title&page=2 HTTP/1.1\r\n"
    "Host: 127.0.0.1:8080\r\n"
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8\r\n"
    "Accept-Language: en-GB,en;q=0.5\r\n"
    "Accept-Encoding: gzip, deflate, br\r\n"
    "Connection: keep-alive\r\n"
    "Cookie: SessionID=0123456789abcdef0123456789abcdef; theme=dark\r\n"
    "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
    "\r\n";

void BM_ParseRequestHead(benchmark::State& state)
{
    for (auto _ : state) {
        // Constructed anew on each pass, so its destruction is timed too.
        HTTP::Request request(kHead, true);
        benchmark::DoNotOptimize(request.sessionID());
    }
    // Turns the passes into a bytes-per-second figure, counting the whole head once per pass.
    state.SetBytesProcessed(state.iterations() * kHead.size());
}
BENCHMARK(BM_ParseRequestHead);

void BM_WritePageResponse(benchmark::State& state)
{
    // Filled before the loop, so that creating the body is not timed.
    const QByteArray page(20 * 1024, 'x');
    for (auto _ : state) {
        auto response = HTTP::Responses::getDataResponse(page, "text/html", 0, -1);
        benchmark::DoNotOptimize(response->toString());
    }
}
BENCHMARK(BM_WritePageResponse);

void BM_ErrorPage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(HTTP::Responses::getErrorResponse(404, "/library/missing.html")->toString());
}
BENCHMARK(BM_ErrorPage);

} // namespace

BENCHMARK_MAIN();
