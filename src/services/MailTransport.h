#pragma once
// MailTransport: hands a written message (MailMessage) to the system's mail
// transport through its sendmail interface. The transport is the program
// named by "transport" in "mail.plist" (ServiceSettings: the file among the
// resources, which a file of that name in the preferences folder
// overrides), "/usr/sbin/sendmail" when neither names one; it must be an
// absolute path. It runs through ToolRunner with the arguments "-t" and
// "-oi" and nothing else: the recipients come from the message's To header,
// so no address or subject ever becomes an argument. Standard input is the
// message file, which the system streams; a limit of 120 s.
//
// The transport sends; it has handed the mail over when it exits with 0.
// Its output (standard error, then standard output) comes back for the
// person, cut at 4 KiB. Nothing of the message or the transport's settings
// is logged.
//
// deliver() blocks until the transport ends: a worker calls it, with its
// stop flag as stopCheck (a stop kills the transport). Any thread.

#include <QString>
#include <functional>

struct MailDelivery {
    enum class Outcome {
        Sent,                                        // exit status 0
        Failed,                                      // another status, a crash, the time limit, no start
        NoTransport,                                 // nothing to run at the configured path
        Stopped,                                     // stopCheck asked; the transport was killed
    };
    Outcome outcome = Outcome::Failed;
    QString output;                                  // the transport's words, or why it did not run; at most 4 KiB
    bool sent() const { return outcome == Outcome::Sent; }
};

class MailTransport {
public:
    static constexpr int kTimeLimitMs = 120'000;
    static constexpr qsizetype kOutputCap = 4 * 1024;

    // The configured transport's path.
    static QString configuredProgram();
    static MailDelivery deliver(const QString& messageFile, const std::function<bool()>& stopCheck = {});
    // What the person reads when the transport is missing.
    static QString noTransportText(const QString& program);

    // Test seam: the time limit in ms (0: the real one again).
    static void testOnlySetTimeLimit(int milliseconds);
};
