/*
 * Runs one delivery as a single blocking pass: the configured path is checked, a ToolRunner
 * request is filled in and run, and the result's status becomes an outcome with words to show.
 * Both ways of finding no program end in the same text from noTransportText(). The only state
 * shared between calls is the atomic time limit override.
 */
#include "services/MailTransport.h"

#include "base/ServiceSettings.h"
#include "base/ZNTBundledApp.h"
#include "core/ToolRunner.h"

#include <QDir>
#include <atomic>

namespace {

const QString kDefaultMailTransport = QStringLiteral("/usr/sbin/sendmail");
std::atomic<int> gMailTimeLimitMs{0};                    // the test seam; 0: kTimeLimitMs

// At most the cap, cut at a whole character.
QString mailCapped(const QByteArray& bytes)
{
    if (bytes.size() <= MailTransport::kOutputCap)
        return QString::fromUtf8(bytes).trimmed();
    // bytes[end] is the first byte dropped. While it is a UTF-8 continuation byte the cut would
    // split a character, so it moves back to the lead byte: a two-byte character at 4095 and 4096
    // gives end 4095.
    qsizetype end = MailTransport::kOutputCap;
    while (end > 0 && (uchar(bytes[end]) & 0xc0) == 0x80)
        --end;
    return QString::fromUtf8(bytes.left(end)).trimmed() + QStringLiteral(" …");
}

} // namespace

QString MailTransport::configuredProgram()
{
    const QString configured = ZNTApplicationLib::ServiceSettings(QStringLiteral("mail.plist"))
                                   .value(QStringLiteral("transport"))
                                   .toString()
                                   .trimmed();
    // A value of blanks alone is empty after trimming and so counts as unset.
    return configured.isEmpty() ? kDefaultMailTransport : configured;
}

QString MailTransport::noTransportText(const QString& program)
{
    return ZNTApplicationLib::ZNTBundledApp::shared().localizedFormat(
        QStringLiteral("No mail transport is set up. Folvane hands mail to ^0: install one, for example the "
                       "package msmtp-mta, and set it up with your mail account."),
        {program});
}

void MailTransport::testOnlySetTimeLimit(int milliseconds)
{
    gMailTimeLimitMs.store(milliseconds);
}

MailDelivery MailTransport::deliver(const QString& messageFile, const std::function<bool()>& stopCheck)
{
    MailDelivery delivery;
    const QString program = configuredProgram();
    // Only an absolute path: a bare name would be looked for among the
    // tools, which is not what the setting says.
    if (!QDir::isAbsolutePath(program) || ToolRunner::toolPath(program).isEmpty()) {
        delivery.outcome = MailDelivery::Outcome::NoTransport;
        delivery.output = noTransportText(program);
        return delivery;
    }
    ToolRequest request;
    request.tool = program;
    // With -oi a line holding a single dot is message text; without it sendmail may take that line
    // as the end of the mail.
    request.arguments = {QStringLiteral("-t"), QStringLiteral("-oi")};
    request.inputFile = messageFile;
    const int seam = gMailTimeLimitMs.load();
    request.timeoutMs = seam > 0 ? seam : kTimeLimitMs;
    request.outputCap = kOutputCap;
    request.errorCap = kOutputCap;
    request.stopCheck = stopCheck;
    ToolRunner runner;
    const ToolResult result = runner.run(request);
    switch (result.status) {
    case ToolStatus::Exited:
        delivery.outcome = result.exitCode == 0 ? MailDelivery::Outcome::Sent : MailDelivery::Outcome::Failed;
        break;
    // The program can still vanish between the check above and the run.
    case ToolStatus::NotFound:
        delivery.outcome = MailDelivery::Outcome::NoTransport;
        delivery.output = noTransportText(program);
        return delivery;
    case ToolStatus::Cancelled:
        delivery.outcome = MailDelivery::Outcome::Stopped;
        break;
    default:
        delivery.outcome = MailDelivery::Outcome::Failed;
        break;
    }
    QByteArray words = result.standardError;
    if (!result.standardOutput.isEmpty())
        words += (words.isEmpty() ? "" : "\n") + result.standardOutput;
    // Each stream has its own cap, so the two joined can pass it and are cut again.
    delivery.output = mailCapped(words);
    // A failure without output still gets a reason; a silent success stays empty.
    if (delivery.outcome != MailDelivery::Outcome::Sent && delivery.output.isEmpty())
        delivery.output = result.errorText;
    return delivery;
}
