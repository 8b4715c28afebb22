#pragma once
// PluginRunChannel: what a web-search plugin run (AppScriptWebSearch) and
// the program that runs its script in a process of its own
// (FolvanePluginRunner) say to each other through that program's standard
// input and output. Each record is 4 bytes of length (big-endian), then
// that many bytes: a QDataStream of its kind and its fields.
//
//   to the runner     Start (source, query, language, separator), once, first
//                     Answer (text), once for each Input
//   from the runner   Print (text): an address the script printed, already
//                     held to isWebAddress and kMaxPrints (the program
//                     holds them to the rules again: the runner runs the
//                     script)
//                     Input (prompt): the script waits for an Answer
//                     CompileError (line, code, text), RuntimeError (text)
//
// Plain functions over bytes; any thread. A record longer than its cap, or
// one that does not read, ends the reading: the peer is not to be trusted.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace PluginRunChannel {

enum class Kind : quint8 { Start = 1, Answer, Print, Input, CompileError, RuntimeError };

struct Record {
    Kind kind = Kind::Print;
    QString text;                           // source, answer, address, prompt or error
    QString query, language, separator;     // Start
    qint64 line = 0, code = 0;              // CompileError
};

// The addresses a run may print: at most kMaxPrints are taken, each of
// them an http or https address with a host, read strictly, of at most
// kMaxAddressLength characters and without user information
// ("https://bank.test@evil.test/" shows one host and opens another),
// whose host, in its IDNA form, is neither this machine nor on its
// networks: no loopback, link-local or private address (IPv4 in any
// notation a browser reads, "0x7f.1" too; IPv6, an IPv4 address inside it
// too), no "localhost" or ".local" name, no name whose last label is a
// number; and a name is mapped and checked by UTS 46 (ICU), with what
// IDNA2008 does not allow in a label refused too ("evil.test\u2044bank.test",
// a fraction slash, shows as a host and a path), must read the same to Qt,
// and must be written as its IDNA form reads (no full-width letters, no
// ideographic full stops: "bank.test\u3002evil.test" is a host under
// evil.test).
constexpr int kMaxPrints = 8;
constexpr qsizetype kMaxAddressLength = 8 * 1024;
bool isWebAddress(const QString& text);

// The largest record either side reads: a plugin's source, at most.
constexpr qint64 kMaxRecordBytes = 4 * 1024 * 1024;

QByteArray encode(const Record& record);

// Takes the whole records at the start of buffer out of it, in order; the
// rest stays for more bytes. False when a record is over the cap or does
// not read (what came before it is in records).
[[nodiscard]] bool takeRecords(QByteArray& buffer, QList<Record>& records);

// Reads one record from a descriptor, blocking; none at the end of the
// stream or on a bad record.
std::optional<Record> readRecord(int descriptor);
// Writes one record to a descriptor, whole; whether it was written.
bool writeRecord(int descriptor, const Record& record);

} // namespace PluginRunChannel
