// References through the citation engine: the project's own engine on
// library books, fake engines for the ways a run can fail, the answer's
// reading, and the event loop while a long list is made.
#include "BookFilesTestSupport.h"

#include "services/AppCitation.h"
#include "core/RtfReader.h"
#include "core/StyleRun.h"
#include "core/ZNTXmlPlistParser.h"
#include "ebook/record/PublicationDate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <iostream>

namespace {

// Some tests pass kApa.data() on as a C string. That works because the view covers a whole
// literal, which ends in a zero byte; a view of part of a longer text would not do.
constexpr QLatin1String kApa{"quernfield.apaCitationStyle"};

// Makes a book in memory only. Tests that want it in the library store it themselves with
// updateBooks; the others cite it as it is.
AppBookRef citedBook(const QString& title, const QString& author, const QString& date,
                     const QString& publisher = QStringLiteral("Delta Press"))
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    record->setAuthors({author});
    record->setType(QStringLiteral("monogrph"));
    record->setPublisher(publisher);
    // An empty date leaves the record's date unset instead of parsing an empty text. The undated
    // cases rely on this: the book's serialized form must have no "date" key at all.
    if (!date.isEmpty())
        record->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(date));
    return std::make_shared<AppBook>(record);
}

// Gives one entry for each line of the plain text, so a count of lines is a count of references
// only while no reference holds a line break. A text that can't be read fails the test here and
// gives an empty list, so the caller can go on.
QStringList referenceLines(const QString& rtf)
{
    const std::optional<StyledText> runs = RtfReader::read(rtf);
    EXPECT_TRUE(runs.has_value()) << rtf.left(200).toStdString();
    if (!runs)
        return {};
    QString text = styledTextToPlainText(*runs);
    // With the last line end cut, "A\nB\n" splits into two entries rather than two and an empty
    // one. An empty text needs its own answer below, since splitting it would give one empty
    // entry.
    EXPECT_TRUE(text.isEmpty() || text.endsWith(u'\n')) << "each reference ends with a line end";
    text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace

class CitationTest : public BookFilesTest {
protected:
    void SetUp() override
    {
        BookFilesTest::SetUp();
        // Set in a member because a local would end with SetUp, before the test body runs. The
        // optional lets it be made here, after the base fixture is ready.
        mEngineVariable.emplace("FOLVANE_CITATION_ENGINE", QByteArray());
    }
    // A fake engine (a shell script) in folder, answering with script.
    FolderItem fakeEngine(const QByteArray& script, const QString& folder = QStringLiteral("fake"))
    {
        // The folder is a parameter so that one test can keep several engines apart under the same
        // file name.
        const QString path = rootPath() + u'/' + folder + QStringLiteral("/FolvaneCitationEngine");
        writeFile(path, "#!/bin/sh\n" + script);
        // The script is started as a program, by its "#!" line, so it needs the owner's execute
        // permission.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return FolderItem(path);
    }
    std::optional<ScopedEnv> mEngineVariable;
};

TEST_F(CitationTest, TheEngineIsFoundBesideTheProgram)
{
    const QString engine = AppCitation::enginePath();
    ASSERT_FALSE(engine.isEmpty()) << "the build puts the engine beside the test programs";
    EXPECT_EQ(QFileInfo(engine).fileName(), AppCitation::kEngineName);
    EXPECT_TRUE(QFileInfo(engine).isExecutable());
}

TEST_F(CitationTest, LibraryBooksGiveTheirReferencesInOrder)
{
    const QList<AppBookRef> books = {
        citedBook(QStringLiteral("The shape of rivers"), QStringLiteral("Anna Kessler"), QStringLiteral("2021")),
        citedBook(QStringLiteral("Grid strength"), QStringLiteral("Mara Quint"), QStringLiteral("1999-05")),
        citedBook(QStringLiteral("Tiles at scale"), QStringLiteral("Ivo Sorel"), QStringLiteral("2018")),
    };
    // Storing comes first and stops the test on failure, so a wrong reference further down can't
    // stem from a book the library refused.
    for (const AppBookRef& book : books)
        ASSERT_TRUE(db->updateBooks(book));
    const AppCitation::Result result = AppCitation().bookCitation(books, kApa);
    ASSERT_TRUE(result.ok()) << result.reason.toStdString();
    EXPECT_EQ(result.references, 3);
    const QStringList lines = referenceLines(result.rtf);
    // Has to be an ASSERT: the at() calls below would go out of range on a shorter list.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith(QLatin1String("Kessler, A. (2021). The shape of rivers."))) << lines.at(0).toStdString();
    // This date has a month, "1999-05", so the comparison stops after the year and leaves open how
    // the style writes the rest.
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1String("Quint, M. (1999"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).startsWith(QLatin1String("Sorel, I. (2018). Tiles at scale."))) << lines.at(2).toStdString();
}

// A book without a date carries none to the engine, which writes its
// no-date form (never today's year).
TEST_F(CitationTest, AnUndatedBookGetsTheEnginesNoDateForm)
{
    const AppBookRef undated = citedBook(QStringLiteral("The shape of rivers"), QStringLiteral("Anna Kessler"), {});
    ASSERT_TRUE(db->updateBooks(undated));
    // Checks the input before the output: if the key were there, the engine's answer would say
    // nothing about its no-date form.
    EXPECT_FALSE(undated->serialize().hasKey(QStringLiteral("date")));
    const AppCitation::Result result = AppCitation().bookCitation({undated}, kApa);
    ASSERT_TRUE(result.ok()) << result.reason.toStdString();
    const QStringList lines = referenceLines(result.rtf);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QLatin1String("Kessler, A. (n.d.). The shape of rivers.")))
        << lines.first().toStdString();
    // Neither title nor author holds a digit, so a current year found here could only have been
    // added as the date.
    EXPECT_FALSE(lines.first().contains(QString::number(QDate::currentDate().year())));
}

// Names a shell would act on reach the engine as they are; nothing runs them.
TEST_F(CitationTest, PathsWithBlanksAndShellTextRunAndCreateNothing)
{
    // One folder name with blanks, a $( ) and backquotes. A shell that expanded it would run touch
    // and leave files named x or y.
    const QString odd = QStringLiteral("a b $(touch x) `touch y`");
    const QString engineFolder = rootPath() + u'/' + odd;
    const QString temporary = rootPath() + QStringLiteral("/tmp ") + odd;
    const QString work = rootPath() + QStringLiteral("/work");
    QDir().mkpath(engineFolder);
    QDir().mkpath(temporary);
    QDir().mkpath(work);
    // A link, so that the real engine runs under the odd path and gives a real reference.
    ASSERT_TRUE(QFile::link(AppCitation::enginePath(), engineFolder + QStringLiteral("/FolvaneCitationEngine")));
    const QString before = QDir::currentPath();
    // touch with a relative name writes into the current folder. Making that an empty folder of
    // its own lets the isEmpty check below show whether anything ran.
    ASSERT_TRUE(QDir::setCurrent(work));
    AppCitation::Result result;
    {
        // QDir::tempPath() follows TMPDIR on Unix, so the temporary folder gets the odd name too.
        // The block ends the override before the checks; result is declared outside to outlive it.
        ScopedEnv tmp("TMPDIR", temporary.toUtf8());
        result = AppCitation(FolderItem(engineFolder + QStringLiteral("/FolvaneCitationEngine")))
                     .bookCitation({citedBook(QStringLiteral("Odd"), QStringLiteral("Ann Lee"), QStringLiteral("2020"))},
                                   kApa);
    }
    // Restored before the first ASSERT after the run. The current folder belongs to the whole
    // process, and a failed ASSERT returns at once, which would leave later tests in this one's
    // folder.
    QDir::setCurrent(before);
    ASSERT_TRUE(result.ok()) << result.reason.toStdString();
    EXPECT_EQ(result.references, 1);
    EXPECT_TRUE(QDir(work).isEmpty());
    EXPECT_TRUE(QDir(temporary).isEmpty()) << "the private folder went with the run";
    EXPECT_EQ(QDir(engineFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("FolvaneCitationEngine")});
    EXPECT_FALSE(QFileInfo::exists(rootPath() + QStringLiteral("/x")));
}

// The list the engine reads: in a private folder of its own, the books in
// order, no date for an undated book, removed after the run.
TEST_F(CitationTest, TheBookListIsPrivateAndGoesAfterTheRun)
{
    const QString seen = rootPath() + QStringLiteral("/seen");
    // The script has to save what it sees, because the list and its folder are gone once the call
    // returns. Its arguments are "-path", the list's file, "-style" and the style, so $2 is the
    // list. "stat -c %a" is the GNU form and prints the folder's mode. The closing empty list is a
    // valid answer, so the run counts as a success.
    const FolderItem engine = fakeEngine("dir=$(dirname \"$2\")\n"
                                         "stat -c %a \"$dir\" > '" + seen.toUtf8() + ".mode'\n"
                                         "echo \"$1|$3|$4\" > '" + seen.toUtf8() + ".args'\n"
                                         "echo \"$dir\" > '" + seen.toUtf8() + ".dir'\n"
                                         "cp \"$2\" '" + seen.toUtf8() + ".plist'\n"
                                         "echo '<list/>'\n");
    const QList<AppBookRef> books = {
        citedBook(QStringLiteral("First"), QStringLiteral("Ann Lee"), QStringLiteral("1999")),
        citedBook(QStringLiteral("Second"), QStringLiteral("Bo Lee"), {}),
    };
    const AppCitation::Result result = AppCitation(engine).bookCitation(books, kApa);
    ASSERT_TRUE(result.ok()) << result.reason.toStdString();
    EXPECT_EQ(result.references, 0);
    EXPECT_EQ(referenceLines(result.rtf), QStringList()) << "an empty list is an empty text, not a failure";
    // 700 gives the owner full access and nobody else any.
    EXPECT_EQ(readFile(seen + QStringLiteral(".mode")).trimmed(), QByteArray("700"));
    // The script leaves $2 out of this line, since the list's path differs from run to run.
    EXPECT_EQ(readFile(seen + QStringLiteral(".args")).trimmed(), "-path|-style|" + QByteArray(kApa.data()));
    const QString folder = QString::fromUtf8(readFile(seen + QStringLiteral(".dir")).trimmed());
    EXPECT_NE(QDir(folder).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_FALSE(QFileInfo::exists(folder));
    ZNTCoreLib::ZNTXmlPlistParser list{FolderItem(seen + QStringLiteral(".plist"))};
    const QVariantList forms = Dictionary::fromVariant(list.data()).value(QStringLiteral("books")).toList();
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(Dictionary::fromVariant(forms.at(0)).value(QStringLiteral("title")).toString(), QStringLiteral("First"));
    EXPECT_EQ(Dictionary::fromVariant(forms.at(0)).value(QStringLiteral("date")).toString(), QStringLiteral("1999"));
    EXPECT_EQ(Dictionary::fromVariant(forms.at(1)).value(QStringLiteral("title")).toString(), QStringLiteral("Second"));
    // Asks for the key, not for an empty value: a "date" entry with nothing in it would fail here.
    EXPECT_FALSE(Dictionary::fromVariant(forms.at(1)).hasKey(QStringLiteral("date")));
}

TEST_F(CitationTest, AFailedRunIsAnEmptyTextWithItsReason)
{
    struct Row {
        const char* why;
        QByteArray script;                           // empty: no engine at that path
        const char* style;
        const char* reason;                          // in the reason
    };
    // The failing engine also prints a well-formed answer ("eA==" is Base64 for "x"), so its exit
    // code must win over its output. In the first row, exec replaces the shell with sleep, so
    // stopping the engine stops the sleep itself and leaves no child behind.
    const Row rows[] = {
        {"an engine that hangs is stopped at the time-out", "exec sleep 30\n", kApa.data(), "in time"},
        {"an engine that exits 1", "echo 'No books data found !' >&2\necho '<list><cit>eA==</cit></list>'\nexit 1\n",
         kApa.data(), "code 1: No books data found !"},
        {"an engine that prints nothing (an unknown style)", "exit 0\n", "unknown.style", "no answer"},
        {"an engine that prints no XML", "echo 'not <xml'\n", kApa.data(), "does not parse"},
        {"no engine where it was said to be", "", kApa.data(), "could not run"},
        {"no style: nothing runs", "touch ran\n", "", "no citation style"},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ++number;
        // A folder for each row keeps the row without an engine from finding the script of an
        // earlier one: it looks in engine5, where nothing is written.
        const QString folder = QStringLiteral("engine%1").arg(number);
        const FolderItem engine = row.script.isEmpty()
                                      ? FolderItem(rootPath() + u'/' + folder + QStringLiteral("/FolvaneCitationEngine"))
                                      : fakeEngine(row.script, folder);
        AppCitation citation(engine);
        // Only the hanging engine meets the time-out: on a busy machine a
        // script may take longer than a short one merely to start.
        const bool hangs = row.script.startsWith("exec sleep");
        citation.testOnlySetTimeout(hangs ? 1000 : 60000);
        QElapsedTimer clock;
        clock.start();
        const AppCitation::Result result =
            citation.bookCitation({citedBook(QStringLiteral("T"), QStringLiteral("Ann Lee"), QStringLiteral("2000"))},
                                  QString::fromUtf8(row.style));
        // The time-out is 1 second and the script sleeps for 30. A run under 10 seconds was
        // therefore cut short, with room left for a slow machine.
        if (hangs)
            EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(result.rtf.isEmpty());
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.reason.contains(QLatin1String(row.reason))) << result.reason.toStdString();
        // Only the row without a style has a script that would make this file, so it shows that
        // the refusal came before the engine was started.
        EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/ran")));
    }
    // Unlike the row with a wrong path, no engine is named here, so it has to be looked up, and
    // the variable points the lookup at nothing. The book list is empty as well, yet the missing
    // engine is the reason expected.
    AppCitation missing{FolderItem()};
    ScopedEnv none("FOLVANE_CITATION_ENGINE", "/nonexistent/FolvaneCitationEngine");
    EXPECT_EQ(missing.bookCitation({}, kApa).reason, QStringLiteral("the citation engine is not installed"));
}

// Needs no fixture: referencesFromAnswer is static and takes the answer's bytes, so neither an
// engine nor a library is involved.
TEST(CitationAnswer, IsReadInTheEnginesOrder)
{
    // The blank after \ansi ends that control word; without it, the first letters of the text
    // would be read as part of the word.
    const auto cit = [](const char* text) { return QByteArray(QByteArray("{\\rtf1\\ansi ") + text + "}"); };
    // Base64 broken into lines, as the engine writes it.
    QByteArray wrapped = cit("Second, long enough to be wrapped over more than one line of Base64 text.").toBase64();
    // Steps by 77 because each inserted line end moves the rest along by one, which keeps the
    // lines at 76 characters. The 86 bytes here become 116 characters of Base64, so one line end
    // goes in at 76 and leaves lines of 76 and 40.
    for (qsizetype i = 76; i < wrapped.size(); i += 77)
        wrapped.insert(i, '\n');
    struct Row {
        const char* why;
        QByteArray answer;
        QStringList lines;
    };
    const Row rows[] = {
        {"no children: a valid text with nothing in it", "<list></list>", {}},
        {"a cit without text is skipped, the order kept",
         "<list><cit>" + cit("First").toBase64() + "</cit><cit/><cit>" + wrapped + "</cit><cit>  </cit><cit>"
             + cit("Third").toBase64() + "</cit></list>",
         {"First", "Second, long enough to be wrapped over more than one line of Base64 text.", "Third"}},
        {"other children are skipped", "<list><other>eA==</other><cit>" + cit("Only").toBase64() + "</cit></list>",
         {"Only"}},
        {"the root's name is not compared", "<?xml version=\"1.0\"?><refs><cit>" + cit("One").toBase64() + "</cit></refs>",
         {"One"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const AppCitation::Result result = AppCitation::referencesFromAnswer(row.answer);
        ASSERT_TRUE(result.ok()) << result.reason.toStdString();
        // Holds for the empty list too: a success is always RTF, even with no references, while a
        // failed run gives an empty text.
        EXPECT_TRUE(RtfReader::isRtf(result.rtf));
        EXPECT_EQ(referenceLines(result.rtf), row.lines);
        // Skipped children don't count: the second row has five cit elements and three references.
        EXPECT_EQ(result.references, row.lines.size());
    }
}

// The window's form: the event loop turns while the references of 500 books
// are made by the real engine. The engine starts only once the loop has
// turned a few times after the call returned: a call that held the loop
// would never see it start.
TEST_F(CitationTest, TheEventLoopKeepsTurningWhileALongListIsMade)
{
    const QString real = AppCitation::enginePath();
    ASSERT_FALSE(real.isEmpty());
    const QString go = rootPath() + QStringLiteral("/go");
    // The script waits for the go file, then becomes the real engine, with "$@" handing on every
    // argument unchanged, blanks included.
    const FolderItem gated = fakeEngine("while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.01; done\nexec '"
                                        + real.toUtf8() + "' \"$@\"\n");
    constexpr int kTicksBeforeTheEngine = 3;
    QList<AppBookRef> books;
    // The number is padded to three digits, so the first and last titles, "Title 000" and "Title
    // 499", can't be found inside another book's title.
    for (int i = 0; i < 500; ++i)
        books.append(citedBook(QStringLiteral("Title %1").arg(i, 3, 10, QLatin1Char('0')),
                               QStringLiteral("Author%1 Name").arg(i), QStringLiteral("2001")));
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 largestGap = 0;
    qint64 largestGapAt = 0;
    int ticks = 0;
    int ticksSinceReturn = 0;                        // while the answer was awaited
    int ticksAtResult = -1;
    bool returned = false;
    bool resultBeforeReturn = false;
    std::optional<AppCitation::Result> result;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last > largestGap) {
            largestGap = now - last;
            largestGapAt = now;
        }
        last = now;
        ++ticks;
        // Counting starts only after the call has returned and stops at the result. The third such
        // tick writes the file, and the equality makes it happen once. As the engine waits for
        // that file, a good result can't come with fewer than three ticks counted.
        if (returned && !result && ++ticksSinceReturn == kTicksBeforeTheEngine)
            writeFile(go, "go");
    });
    QObject context;
    // Started from inside the loop, because a quit() before exec() would have no effect and the
    // loop would then run on to the safety net.
    QTimer::singleShot(0, &loop, [&] {
        // The AppCitation is a temporary that ends with this statement, long before the answer, so
        // the run must not depend on the object staying alive.
        AppCitation(gated).bookCitationAsync(books, kApa, &context, [&](const AppCitation::Result& r) {
            result = r;
            // Still false at this point if the callback ran inside the call itself, which is what
            // the later check rules out.
            resultBeforeReturn = !returned;
            ticksAtResult = ticksSinceReturn;
            loop.quit();
        });
        returned = true;
    });
    // If this fires first, result is still empty and the ASSERT after the loop reports it, so the
    // test fails instead of hanging.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a safety net, never reached when it works
    // Started before the loop, since the ticker reads the clock and measures its first gap from
    // zero.
    clock.start();
    ticker.start();
    loop.exec();
    ticker.stop();
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->ok()) << result->reason.toStdString();
    EXPECT_EQ(result->references, 500);
    const QStringList lines = referenceLines(result->rtf);
    ASSERT_EQ(lines.size(), 500);
    EXPECT_TRUE(lines.first().contains(QLatin1String("Title 000")));
    EXPECT_TRUE(lines.last().contains(QLatin1String("Title 499")));
    // The list is made off the event-loop thread: the call returns at once
    // and the loop goes on turning (a timer's ticks) until the answer comes.
    // The gaps themselves are the benchmark's business, not a test's.
    EXPECT_FALSE(resultBeforeReturn);
    EXPECT_GE(ticksAtResult, kTicksBeforeTheEngine) << "over " << clock.elapsed() << " ms";
    // Printed for information only. The clock is still running, so the time also covers reading
    // and checking the references above.
    std::cout << "[ figures ] 500 references in " << clock.elapsed() << " ms, largest gap of a 5 ms timer "
              << largestGap << " ms (ending at " << largestGapAt << " ms)" << std::endl;
}
