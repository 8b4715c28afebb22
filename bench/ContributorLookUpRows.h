#pragma once
// The contributor form's look-up rows of record_forms_bench, against the
// author services' stand-in (tests/ui/forms/AuthorServicesStandIn.h):
//   look-up  a GoodReads look-up answered after 3 s, the event loop watched
//            by a 5 ms timer from the command to the filled form;
//   closing  the form closed while a look-up waits for its answer, to the
//            end of the look-up's worker.
// Goals: no gap over 50 ms; closing ends the look-up within 100 ms.
// Returns false when a step did not finish.

#include "BenchSupport.h"
#include "ui/forms/AuthorServicesStandIn.h"

#include "ui/forms/BookContributorView.h"
#include "ui/forms/ContributorWebLookup.h"

#include <QElapsedTimer>
#include <cstdio>

inline bool contributorLookUpRows(const AppDatabaseRef& library)
{
    AuthorServicesStandIn services(3000);
    auto* form = new BookContributorView(library);
    form->setCurrentContributor(std::make_shared<AppBookContributor>(QStringLiteral("Slow Lee")));
    form->show();
    bool ok = runEventsUntil([&] { return !form->workPending(); }, 60000);

    LoopGapMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    form->p_searchOnCloud(QStringLiteral("searchgoodreads"));
    ok = runEventsUntil([&] { return !form->webLookup()->isRunning(); }, 30000) && ok;
    const qint64 answered = clock.elapsed();
    const qint64 gap = meter.stop();
    std::printf("contributor look-up filled after %lld ms; longest event-loop gap %lld ms (%.0f ms less the time the "
                "thread waited for a processor)\n",
                answered, gap, meter.longestOwn());
    printGoal("contributor form: no gap over 50 ms through a 3 s look-up", gap <= 50, QStringLiteral("%1 ms").arg(gap));

    const int asked = int(services.server.targets().size());
    form->p_searchOnCloud(QStringLiteral("searchgoodreads"));
    ok = services.server.waitForRequests(asked + 1) && ok;
    clock.restart();
    form->p_dismiss();
    const bool ended = ContributorWebLookup::testOnlyWaitForWorkers(5000);
    const qint64 closing = clock.elapsed();
    printGoal("contributor form: closing mid-look-up ends it within 100 ms", ended && closing <= 100,
              QStringLiteral("%1 ms").arg(closing));
    delete form;
    return ok && ended;
}
