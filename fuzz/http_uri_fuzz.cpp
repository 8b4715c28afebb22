// The URI parser on arbitrary bytes: no crash, no ".." segment left in the
// path, and for a text that can be a request target (no blank or control
// byte) writing back is stable: parsing what toString wrote gives the same
// text again.
#include "http/Helpers.h"
#include "http/URI.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const HTTP::URI uri(bytes);
    for (const QByteArray& segment : uri.ServerPath.split('/')) {
        if (HTTP::Helpers::urlDecode(segment) == "..")
            std::abort();
    }
    const QByteArray text = uri.toString();
    bool target = true;
    for (char c : bytes)
        target = target && static_cast<unsigned char>(c) > 0x20 && c != 0x7F;
    if (target && HTTP::URI(text).toString() != text)
        std::abort();
    (void)uri.parent().toString();
    (void)HTTP::Helpers::urlDecode(bytes, HTTP::Helpers::UrlPart::Query);
    if (HTTP::Helpers::urlDecode(HTTP::Helpers::urlEncode(QByteArrayView(bytes))) != bytes)
        std::abort();
    return 0;
}
