// Web-search plugins: what a plugin script sees (the words encoded and
// joined, a two-letter language), which files run, what its prints post,
// what reaches the handlers, what the script cannot reach, the interruption
// of a script that never ends, the end of one whose time and memory go
// into built-ins, the addresses refused, and the plugins we ship. Plugin files are
// made at test time in a resource folder of the test's own.
#include "services/AppScriptWebSearch.h"
#include "services/AppSearchURLPluginContext.h"
#include "services/AppWebSearch.h"

#include "base/AppBaseTestSupport.h"
#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/OptionKey.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

using ZNTCoreNotificationLib::ZNTNotificationCenter;
using ZNTCoreNotificationLib::ZNTNotificationListener;

namespace {

// Sanitizer builds run the plugins without a memory limit: a script that
// grows its memory ends at its time limit there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryLimited = false;
#else
constexpr bool kMemoryLimited = true;
#endif

struct Posted {
    QString name;
    QObject* sender = nullptr;
    QString address;
    bool option = false;
};

class Recorder : public ZNTNotificationListener {
public:
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        const Pair pair = data.value<Pair>();
        posted.append({name, sender.value<QObject*>(), pair.left.toString(), pair.right.toBool()});
        return true;
    }
    QStringList addresses() const
    {
        QStringList out;
        for (const Posted& p : posted)
            out.append(p.address);
        return out;
    }
    QList<Posted> posted;
};

// An engine that records what reaches its handlers, and posts as ours do.
class RecordingEngine : public AppScriptWebSearch {
public:
    using AppScriptWebSearch::AppScriptWebSearch;
    bool Event_CompilerError(qint64 line, qint64 code, const QString& details) override
    {
        compileErrors.append(details);
        return AppScriptWebSearch::Event_CompilerError(line, code, details);
    }
    void Event_RuntimeError(const QString& error) override { runtimeErrors.append(error); }
    QString Event_Input(const QString& prompt) override
    {
        const std::lock_guard lock(mInputs);
        prompts.append(prompt);
        return AppScriptWebSearch::Event_Input(prompt);
    }
    QStringList compileErrors, runtimeErrors, prompts;

private:
    std::mutex mInputs;
};

class WebSearchPlugin : public ::testing::Test {
protected:
    void SetUp() override { mCentre.add(&mRecorder); }
    void TearDown() override { ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt); }

    void addPlugin(const QString& fileName, const QByteArray& text)
    {
        mResources.add(QStringLiteral("websearchplugin/") + fileName, text);
    }
    // Runs the plugin as the forms do; what it posted.
    QStringList runPlugin(const QString& name, const QStringList& words, const QString& language)
    {
        QPointer<AppScriptWebSearch> run = AppWebSearch::pp_webSearchPlugin(&mCentre, name, words, language);
        bool done = false;
        QObject::connect(run, &AppScriptWebSearch::finished, [&done] { done = true; });
        EXPECT_TRUE(spinUntil([&done] { return done; }, 30000)) << "the run ended";
        EXPECT_TRUE(spinUntil([&run] { return run.isNull(); })) << "and went";
        return mRecorder.addresses();
    }
    // Runs source through engine (the context given), to its end.
    static void runSource(RecordingEngine& engine, const QString& source, const QString& query = QString())
    {
        engine.setContext(query, QString(), AppSearchURLPluginContext::kSeparator);
        engine.setSource(source);
        bool done = false;
        QObject::connect(&engine, &AppScriptWebSearch::finished, [&done] { done = true; });
        ASSERT_TRUE(engine.Run());
        EXPECT_TRUE(spinUntil([&done] { return done; }, 30000)) << "the run ended";
    }

    struct AddressRow {
        const char* why;
        QString text;
        bool taken;
    };
    // Each address judged on its own, then all printed by one run: the
    // taken ones alone go, in order.
    void expectTakenAlone(const QList<AddressRow>& rows)
    {
        QStringList taken;
        QString source;
        for (const AddressRow& r : rows) {
            SCOPED_TRACE(r.why);
            EXPECT_EQ(AppScriptWebSearch::isWebAddress(r.text), r.taken);
            source += QStringLiteral("print('%1');").arg(r.text);
            if (r.taken)
                taken << r.text;
        }
        ASSERT_LE(taken.size(), AppScriptWebSearch::kMaxPrints);
        mRecorder.posted.clear();
        RecordingEngine engine(&mCentre);
        runSource(engine, source);
        EXPECT_EQ(mRecorder.addresses(), taken);
    }

    // Runs source, which prints https://a.test/before and then overruns a
    // limit: it is ended in time (a generous bound: the limit is 2 s, and
    // such scripts ran 16-19 s and reached 1.2 GB), its end reported once.
    // The errors reported.
    QStringList runOverrunning(const QString& source)
    {
        mRecorder.posted.clear();
        QElapsedTimer clock;
        clock.start();
        RecordingEngine engine(&mCentre);
        runSource(engine, source);
        EXPECT_LT(clock.elapsed(), 8000) << "ran past its limit";
        EXPECT_EQ(engine.runtimeErrors.size(), 1) << "the end is reported";
        EXPECT_EQ(mRecorder.addresses(), QStringList{QStringLiteral("https://a.test/before")});
        return engine.runtimeErrors;
    }
    // Runs a script that prints address: it runs at once, whatever ran before.
    void runAtOnce(const QString& address)
    {
        mRecorder.posted.clear();
        QElapsedTimer clock;
        clock.start();
        RecordingEngine engine(&mCentre);
        runSource(engine, QStringLiteral("print('%1');").arg(address));
        EXPECT_EQ(mRecorder.addresses(), QStringList{address});
        EXPECT_TRUE(engine.runtimeErrors.isEmpty()) << engine.runtimeErrors.join(QLatin1Char('\n')).toStdString();
        EXPECT_LT(clock.elapsed(), 5000) << "the run waited";
    }

    TestResources mResources;
    ZNTNotificationCenter mCentre;
    Recorder mRecorder;
};

// Prints what it was given as an address.
const QByteArray kEcho = "// Folvane WebSearch Plugin\nprint('https://search.test/?q=' + query + '&l=' + language + '&s=' + queryComponentSeparator);\n";

} // namespace

TEST_F(WebSearchPlugin, TheScriptSeesTheWordsEncodedAndATwoLetterLanguage)
{
    addPlugin(QStringLiteral("echo.fvsrch"), kEcho);
    struct Row { const char* why; QStringList words; QString language; QString seen; };
    const Row rows[] = {
        {"two words, encoded, then joined", {"deep sea", "atlas"}, "de", "q=deep%20sea%2Batlas&l=de"},
        {"a word that would break the address", {"C# & Java"}, "de", "q=C%23%20%26%20Java&l=de"},
        {"quotes and non-ASCII letters", {"\"Z\u00fcrich\""}, "fr", "q=%22Z%C3%BCrich%22&l=fr"},
        {"one word alone", {"atlas"}, "it", "q=atlas&l=it"},
        {"no words", {}, "de", "q=&l=de"},
        {"a language word is no code", {"atlas"}, "english", "q=atlas&l="},
        {"a tag with a region is no code", {"atlas"}, "en-US", "q=atlas&l="},
        {"no language", {"atlas"}, "", "q=atlas&l="},
        {"two characters that are no letters", {"atlas"}, "x/", "q=atlas&l="},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        mRecorder.posted.clear();
        EXPECT_EQ(runPlugin(QStringLiteral("echo"), r.words, r.language),
                  QStringList{QStringLiteral("https://search.test/?") + r.seen + QStringLiteral("&s=%2B")});
    }
}

TEST_F(WebSearchPlugin, OnlyAFileWithTheMarkerOnItsFirstLineRuns)
{
    const QByteArray body = "print('https://search.test/ran');\n";
    struct Row { const char* why; QString file; QByteArray text; bool runs; };
    const Row rows[] = {
        {"the marker", "plain.fvsrch", "// Folvane WebSearch Plugin\n" + body, true},
        {"in other letter case, amid text", "cased.fvsrch", "/* my folvane websearch PLUGIN v2 */\r\n" + body, true},
        {"on the second line only", "second.fvsrch", "// a plugin\n// Folvane WebSearch Plugin\n" + body, false},
        {"an empty file", "empty.fvsrch", "", false},
        {"the marker alone runs and prints nothing", "marker.fvsrch", "// Folvane WebSearch Plugin", false},
        {"another extension", "other.js", "// Folvane WebSearch Plugin\n" + body, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        addPlugin(r.file, r.text);
        mRecorder.posted.clear();
        const QString name = r.file.section(QLatin1Char('.'), 0, 0);
        EXPECT_EQ(runPlugin(name, {QStringLiteral("atlas")}, QString()).size(), r.runs ? 1 : 0);
    }
    mRecorder.posted.clear();
    EXPECT_TRUE(runPlugin(QStringLiteral("missing"), {QStringLiteral("atlas")}, QString()).isEmpty()) << "no such plugin";
}

TEST_F(WebSearchPlugin, TheContextTakesOnlyItsOwnExtension)
{
    const QString text = QStringLiteral("// Folvane WebSearch Plugin\nprint('x');\n");
    struct Row { const char* why; QString file; bool kept; };
    const Row rows[] = {
        {"fvsrch", "a.fvsrch", true},
        {"in capitals", "b.FVSRCH", true},
        {"another", "c.js", false},
        {"the extension inside the name", "d.fvsrch.txt", false},
        {"no extension", "fvsrch", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString path = mResources.add(r.file, text.toUtf8());
        const AppSearchURLPluginContext context{FolderItem(path)};
        EXPECT_EQ(context.load(), r.kept ? text : QString());
    }
    EXPECT_TRUE(AppSearchURLPluginContext().load().isEmpty()) << "no file";
    EXPECT_FALSE(AppSearchURLPluginContext().load(nullptr));
}

TEST_F(WebSearchPlugin, PrintsArePostedInOrderWithTheOptionKey)
{
    addPlugin(QStringLiteral("two.fvsrch"), "// Folvane WebSearch Plugin\nprint('https://one.test/a');\nprint('http://two.test/b?x=1');\n");
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option ? "Alt down" : "Alt up");
        ZNTPlatform::testOnlySetOptionKeyDown(option);
        mRecorder.posted.clear();
        EXPECT_EQ(runPlugin(QStringLiteral("two"), {QStringLiteral("atlas")}, QString()),
                  (QStringList{QStringLiteral("https://one.test/a"), QStringLiteral("http://two.test/b?x=1")}));
        for (const Posted& p : mRecorder.posted) {
            EXPECT_EQ(p.name, QStringLiteral("showURLRequired"));
            EXPECT_TRUE(p.sender) << "the engine sends";
            EXPECT_EQ(p.option, option);
        }
    }
}

TEST_F(WebSearchPlugin, WhatAScriptDoesReachesTheHandlers)
{
    struct Row {
        const char* why;
        QString source;
        QStringList posted;
        int compileErrors, runtimeErrors;
        QStringList prompts;
    };
    const Row rows[] = {
        {"two prints", "print('https://a.test/1'); print('https://a.test/2');", {"https://a.test/1", "https://a.test/2"}, 0, 0, {}},
        {"a compile error posts nothing", "print('https://a.test/1'); foo(;", {}, 1, 0, {}},
        {"a run-time error after one print posts that one", "print('https://a.test/1'); null.x; print('https://a.test/2');",
         {"https://a.test/1"}, 0, 1, {}},
        {"only web addresses with a host go",
         "print('file:///etc/passwd'); print('javascript:alert(1)'); print('relative'); print('data:text/html,x');"
         "print('https:///nohost'); print('ftp://files.test/x'); print('https://ok.test/');",
         {"https://ok.test/"}, 0, 0, {}},
        {"input answers empty", "print('https://a.test/' + input('Which?') + 'x');", {"https://a.test/x"}, 0, 0, {"Which?"}},
        {"at most eight prints", "for (var i = 0; i < 20; ++i) print('https://a.test/' + i);",
         {"https://a.test/0", "https://a.test/1", "https://a.test/2", "https://a.test/3", "https://a.test/4", "https://a.test/5",
          "https://a.test/6", "https://a.test/7"},
         0, 0, {}},
        {"the context cannot be changed",
         "query = 'changed'; print = null; delete language; print('https://a.test/' + query + '/' + typeof language);",
         {"https://a.test/kept/string"}, 0, 0, {}},
        {"nothing but the context and two functions",
         "print('https://a.test/' + [typeof require, typeof XMLHttpRequest, typeof Qt, typeof console, typeof setTimeout,"
         " typeof importModule, typeof gc].join('-'));",
         {"https://a.test/undefined-undefined-undefined-undefined-undefined-undefined-undefined"}, 0, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        mRecorder.posted.clear();
        RecordingEngine engine(&mCentre);
        runSource(engine, r.source, QStringLiteral("kept"));
        EXPECT_EQ(mRecorder.addresses(), r.posted);
        EXPECT_EQ(engine.compileErrors.size(), r.compileErrors) << engine.compileErrors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(engine.runtimeErrors.size(), r.runtimeErrors) << engine.runtimeErrors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(engine.prompts, r.prompts);
    }
}

TEST_F(WebSearchPlugin, AScriptThatNeverEndsIsInterruptedWhileTheEventLoopTurns)
{
    RecordingEngine engine(&mCentre);
    int ticksWhileRunning = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (engine.isRunning())
            ++ticksWhileRunning;
    });
    timer.start(5);
    runSource(engine, QStringLiteral("print('https://a.test/before'); while (true) {}"));
    timer.stop();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(mRecorder.addresses(), QStringList{QStringLiteral("https://a.test/before")});
    EXPECT_EQ(engine.runtimeErrors.size(), 1) << "the interruption";
    EXPECT_GT(ticksWhileRunning, 0) << "the timer fired while the script ran";

    mRecorder.posted.clear();
    RecordingEngine next(&mCentre);
    runSource(next, QStringLiteral("print('https://a.test/after');"));
    EXPECT_EQ(mRecorder.addresses(), QStringList{QStringLiteral("https://a.test/after")}) << "the next run is not interrupted";
    EXPECT_TRUE(next.runtimeErrors.isEmpty());
}

TEST_F(WebSearchPlugin, NothingARunLeavesReachesTheNext)
{
    // first changes what a script can reach, and still prints; second then
    // prints what it finds, which must be what a fresh engine shows.
    struct Row { const char* why; QString first; QString second; QString seen; };
    const Row rows[] = {
        {"a global set without var", "leaked = 1;", "typeof leaked", "undefined"},
        {"a global set through this", "this.leaked = 1;", "typeof leaked", "undefined"},
        {"a global defined for good", "Object.defineProperty(this, 'leaked', {value: 1, configurable: false});",
         "typeof leaked", "undefined"},
        {"the global's prototype swapped", "Object.setPrototypeOf(this, {leaked: 1});", "typeof leaked", "undefined"},
        {"a property on every object", "Object.prototype.leaked = 1;", "typeof ({}).leaked", "undefined"},
        {"a built-in method replaced", "String.prototype.trim = function () { return 'hijacked'; };", "' a '.trim()", "a"},
        {"a built-in deleted", "delete Math.max;", "typeof Math.max", "function"},
        {"a built-in made read-only", "Object.defineProperty(Array.prototype, 'push', {writable: false});",
         "Object.getOwnPropertyDescriptor(Array.prototype, 'push').writable", "true"},
        {"a built-in frozen", "Object.freeze(Array.prototype);", "Object.isFrozen(Array.prototype)", "false"},
        {"a function's name changed", "Object.defineProperty(encodeURIComponent, 'name', {value: 'leaked'});",
         "encodeURIComponent.name", "encodeURIComponent"},
        {"a built-in no global leads to", "Object.getPrototypeOf([][Symbol.iterator]()).leaked = 1;",
         "typeof [][Symbol.iterator]().leaked", "undefined"},
        {"the generators' prototype", "Object.getPrototypeOf(function* () {}).leaked = 1;",
         "typeof (function* () {}).leaked", "undefined"},
        {"the print function marked", "print.leaked = 1; Object.getPrototypeOf(print).marked = 1;",
         "[typeof print.leaked, typeof print.marked].join('-')", "undefined-undefined"},
        {"a context getter borrowed", "Object.getOwnPropertyDescriptor(this, 'query').get.leaked = 1;",
         "typeof Object.getOwnPropertyDescriptor(this, 'query').get.leaked", "undefined"},
        {"a getter on every object that never returns",
         "Object.defineProperty(Object.prototype, 'get', {get: function () { while (true) {} }, configurable: true});",
         "typeof Object.getOwnPropertyDescriptor(Math, 'PI').get", "undefined"},
        {"the pattern method replaced by one that never returns", "RegExp.prototype.exec = function () { while (true) {} };",
         "/a+/.exec('baa')[0]", "aa"},
        {"the last pattern match", "/(sec\\w+)/.exec(query);", "[RegExp.$1, RegExp.lastMatch, RegExp.input].join('-')", "--"},
        {"a run that changed nothing", "var local = 1;", "query", "next"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        mRecorder.posted.clear();
        {
            RecordingEngine engine(&mCentre);
            runSource(engine, r.first + QStringLiteral(" print('https://a.test/ran');"), QStringLiteral("secret"));
            ASSERT_EQ(mRecorder.addresses(), QStringList{QStringLiteral("https://a.test/ran")}) << "the first run ran";
        }
        mRecorder.posted.clear();
        RecordingEngine engine(&mCentre);
        runSource(engine, QStringLiteral("print('https://a.test/' + (%1));").arg(r.second), QStringLiteral("next"));
        EXPECT_EQ(mRecorder.addresses(), QStringList{QStringLiteral("https://a.test/") + r.seen});
        EXPECT_TRUE(engine.runtimeErrors.isEmpty()) << engine.runtimeErrors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(WebSearchPlugin, APluginChangedOnDiskIsReadAgain)
{
    // The same size, written within the same second: only the text differs.
    addPlugin(QStringLiteral("edited.fvsrch"), "// Folvane WebSearch Plugin\nprint('https://a.test/one');\n");
    EXPECT_EQ(runPlugin(QStringLiteral("edited"), {QStringLiteral("atlas")}, QString()),
              QStringList{QStringLiteral("https://a.test/one")});
    addPlugin(QStringLiteral("edited.fvsrch"), "// Folvane WebSearch Plugin\nprint('https://a.test/two');\n");
    mRecorder.posted.clear();
    EXPECT_EQ(runPlugin(QStringLiteral("edited"), {QStringLiteral("atlas")}, QString()),
              QStringList{QStringLiteral("https://a.test/two")});
}

TEST_F(WebSearchPlugin, DestroyingARunStopsIt)
{
    mRecorder.posted.clear();
    {
        RecordingEngine engine(&mCentre);
        engine.setSource(QStringLiteral("while (true) {}"));
        ASSERT_TRUE(engine.Run());
        EXPECT_TRUE(engine.isRunning());
        EXPECT_FALSE(engine.Run()) << "one run at a time";
    }                                                  // interrupted and waited for
    QCoreApplication::processEvents();
    EXPECT_TRUE(mRecorder.posted.isEmpty());

    RecordingEngine next(&mCentre);
    runSource(next, QStringLiteral("print('https://a.test/after');"));
    EXPECT_EQ(mRecorder.addresses(), QStringList{QStringLiteral("https://a.test/after")}) << "the next run is not interrupted";
}

TEST_F(WebSearchPlugin, TheShippedPluginsPrintAnHttpsAddress)
{
    ScopedEnv shipped("FOLVANE_RESOURCES", QByteArray(FV_SOURCE_DIR "/resources"));
    struct Row { const char* why; QString name; };
    const Row rows[] = {{"the web search", AppWebSearch::kWebPlugin}, {"the encyclopedia", AppWebSearch::kWikipediaPlugin}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        mRecorder.posted.clear();
        const QStringList posted = runPlugin(r.name, {QStringLiteral("deep sea"), QStringLiteral("atlas")}, QStringLiteral("de"));
        ASSERT_EQ(posted.size(), 1);
        const QUrl url(posted.first(), QUrl::StrictMode);
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_FALSE(url.host().isEmpty());
        EXPECT_TRUE(posted.first().contains(QStringLiteral("deep%20sea%2Batlas"))) << posted.first().toStdString();
        EXPECT_TRUE(posted.first().contains(QStringLiteral("de"))) << posted.first().toStdString();
    }
}

TEST(ImageFileExtension, WholeExtensionsOfThePictureTypes)
{
    struct Row { const char* extension; bool image; };
    const Row rows[] = {
        {"PNG", true},  {".png", true}, {"jpeg", true}, {"dib", true}, {"JFIF", true}, {".TIFF", true}, {"jfx", true},
        {"gif", false}, {"", false},    {"jp", false},  {"e", false},  {"if", false},  {".", false},    {"png;.jpg", false},
        {"pdf", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.extension);
        EXPECT_EQ(AppWebSearch::isImageFileExtension(QString::fromLatin1(r.extension)), r.image);
    }
}

namespace {

// This process's resident memory.
qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

TEST_F(WebSearchPlugin, AScriptWhoseTimeGoesIntoBuiltInsIsEndedInTimeAndTheNextRunsAtOnce)
{
    struct Row { const char* why; QString source; };
    const Row rows[] = {
        {"a string grown with repeat", "print('https://a.test/before'); var s = 'x'; for (;;) s = s.repeat(2) + s;"},
        {"one huge repeat", "print('https://a.test/before'); var s = 'abcdefgh'.repeat(1 << 27); s = s + s + s;"},
        {"an array filled and joined", "print('https://a.test/before'); var a = new Array(1 << 26).fill('abcdefgh'); "
                                       "for (;;) a = a.concat(a.join('').split(''));"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const qint64 before = residentKiB();
        runOverrunning(r.source);
        EXPECT_LT(residentKiB() - before, 256 * 1024) << "the script's memory grew in this process";
        runAtOnce(QStringLiteral("https://a.test/after"));
    }
}

TEST_F(WebSearchPlugin, PrintedAddressesOverEightKilobytesOrWithUserInformationAreRefused)
{
    const QString path = QStringLiteral("https://a.test/");
    struct Row { const char* why; QString text; bool taken; };
    const Row rows[] = {
        {"8 KB exactly", path + QString(8192 - path.size(), QLatin1Char('x')), true},
        {"a character more", path + QString(8193 - path.size(), QLatin1Char('x')), false},
        {"50 MB", path + QString(50 * 1024 * 1024, QLatin1Char('x')), false},
        {"a user name before the host", QStringLiteral("https://bank.test@evil.test/"), false},
        {"a user and password", QStringLiteral("https://me:secret@evil.test/login"), false},
        {"an empty user", QStringLiteral("https://@evil.test/"), false},
        {"an @ in the path", QStringLiteral("https://a.test/people/@someone"), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(AppScriptWebSearch::isWebAddress(r.text), r.taken);
    }
    // Through a run: the script prints them all.
    mRecorder.posted.clear();
    RecordingEngine engine(&mCentre);
    runSource(engine, QStringLiteral("print('https://a.test/' + 'x'.repeat(8200)); print('https://bank.test@evil.test/');"
                                     "print('https://a.test/' + 'y'.repeat(4 * 1024 * 1024)); print('https://a.test/ok');"));
    EXPECT_EQ(mRecorder.addresses(), QStringList{QStringLiteral("https://a.test/ok")});
}

// A host is read as UTS 46 maps it, and a label must hold only what IDNA2008
// allows: letters, marks and digits, never a symbol or punctuation that
// makes the host look like another with a path.
TEST_F(WebSearchPlugin, PrintedAddressesWhoseHostIdnaWouldNotAllowAreRefused)
{
    expectTakenAlone({
        {"a fraction slash: a host that shows as a host and a path", QStringLiteral("https://evil.test\u2044bank.test/"), false},
        {"a division slash", QStringLiteral("https://evil.test\u2215bank.test/"), false},
        {"the fraction slash's host in its IDNA form", QStringLiteral("https://evil.xn--testbank-h03d.test/"), false},
        {"a middle dot", QStringLiteral("https://a\u00b7l.test/"), false},
        {"a snowman", QStringLiteral("https://\u2603.test/"), false},
        {"a joiner between letters", QStringLiteral("https://x\u200dy.test/"), false},
        {"digits of a right-to-left script beside a left-to-right label", QStringLiteral("https://\u0661\u0662\u0663.test/"), false},
        {"an IDNA form that does not decode", QStringLiteral("https://xn--zz.test/"), false},
        {"a name of ideographs", QStringLiteral("https://\u65e5\u672c.test/"), true},
        {"hyphens in the third and fourth places", QStringLiteral("https://r3---sn-abc.test/"), true},
    });
}

// A plugin's address opens in a browser: none on this machine or its
// networks, in whatever notation a browser reads, and none whose host IDNA
// reads as another.
TEST_F(WebSearchPlugin, PrintedAddressesOfThisMachineItsNetworksOrLookAlikeHostsAreRefused)
{
    expectTakenAlone({
        {"localhost", QStringLiteral("http://localhost/"), false},
        {"localhost in capitals, with the root's dot", QStringLiteral("https://LOCALHOST./x"), false},
        {"a name under localhost", QStringLiteral("https://admin.localhost/"), false},
        {"a name of the link", QStringLiteral("https://printer.local/"), false},
        {"loopback with a port", QStringLiteral("https://127.0.0.1:1/"), false},
        {"loopback of IPv6", QStringLiteral("https://[::1]/"), false},
        {"loopback in hexadecimal parts", QStringLiteral("https://0x7f.1/"), false},
        {"loopback as one number", QStringLiteral("https://2130706433/"), false},
        {"loopback in octal", QStringLiteral("https://0177.0.0.1/"), false},
        {"loopback inside IPv6", QStringLiteral("https://[::ffff:7f00:1]/"), false},
        {"loopback inside IPv6, written dotted", QStringLiteral("https://[::ffff:127.0.0.1]/"), false},
        {"loopback through NAT64", QStringLiteral("https://[64:ff9b::7f00:1]/"), false},
        {"this network", QStringLiteral("http://0.0.0.0:8080/"), false},
        {"private, 10/8", QStringLiteral("https://10.1.2.3/"), false},
        {"private, 172.16/12", QStringLiteral("https://172.31.255.1/"), false},
        {"private, 192.168/16", QStringLiteral("http://192.168.1.1/admin"), false},
        {"shared, 100.64/10", QStringLiteral("https://100.64.0.1/"), false},
        {"link-local", QStringLiteral("http://169.254.169.254/latest/"), false},
        {"link-local of IPv6", QStringLiteral("https://[fe80::1]/"), false},
        {"unique local of IPv6", QStringLiteral("https://[fd12:3456::1]/"), false},
        {"an ideographic full stop: a host under evil.test", QStringLiteral("https://bank.test\u3002evil.test/"), false},
        {"localhost in full-width letters", QStringLiteral("https://\uff4c\uff4f\uff43\uff41\uff4c\uff48\uff4f\uff53\uff54/"), false},
        {"a last label that reads as a broken number", QStringLiteral("https://foo.0x7f/"), false},
        {"four parts past 255", QStringLiteral("https://1.2.3.999/"), false},
        {"a public address", QStringLiteral("https://8.8.8.8/"), true},
        {"beside a private block", QStringLiteral("https://172.32.0.1/"), true},
        {"a public IPv6 address", QStringLiteral("https://[2001:db8::1]/"), true},
        {"a name", QStringLiteral("https://a.test/"), true},
        {"a name with the root's dot", QStringLiteral("https://a.test./"), true},
        {"a name of letters beyond ASCII", QStringLiteral("https://b\u00fccher.test/"), true},
        {"the same name in its IDNA form", QStringLiteral("https://xn--bcher-kva.test/"), true},
        {"a name that ends in letters after digits", QStringLiteral("https://127.0.0.1.nip.test/"), true},
    });
}

// A runner that crashes is reported in words of ours, not its own (which
// name its program's path).
TEST_F(WebSearchPlugin, ARunnerThatCrashesIsReportedAsStoppedUnexpectedly)
{
    QTemporaryDir folder;
    const QString crashing = folder.filePath(QStringLiteral("runner"));
    {
        QFile script(crashing);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nhead -c 4 > /dev/null\nkill -SEGV $$\n");   // takes its run, then crashes
    }
    QFile::setPermissions(crashing, QFile::permissions(crashing) | QFile::ExeOwner);
    QStringList errors;
    {
        const ScopedEnv named("FOLVANE_PLUGIN_RUNNER", crashing.toUtf8());
        // The helpers that waited before serve first; a helper of the crashing runner then takes a run.
        for (int i = 0; i <= AppScriptWebSearch::kSpareHelpers + 2 && errors.isEmpty(); ++i) {
            RecordingEngine engine(&mCentre);
            runSource(engine, QStringLiteral("print('https://a.test/ran');"));
            errors = engine.runtimeErrors;
        }
    }
    EXPECT_EQ(errors, QStringList{QString(AppScriptWebSearch::kStoppedText)});
    // The crashing helpers still waiting serve the next runs: the runner's
    // own helpers take over after them.
    for (int i = 0; i <= AppScriptWebSearch::kSpareHelpers; ++i) {
        RecordingEngine engine(&mCentre);
        runSource(engine, QStringLiteral("print('https://a.test/ran');"));
        for (const QString& error : std::as_const(engine.runtimeErrors))
            EXPECT_EQ(error, QString(AppScriptWebSearch::kStoppedText));
    }
    runAtOnce(QStringLiteral("https://a.test/after"));
}

TEST_F(WebSearchPlugin, RunsAreTakenByHelpersStartedAheadThatStillEndAtTheirLimitsAndShareNothing)
{
    // The runner, behind a script that notes each start and end of a helper.
    const QString runner = AppScriptWebSearch::runnerPath();
    ASSERT_FALSE(runner.isEmpty());
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("starts"));
    const QString noting = folder.filePath(QStringLiteral("runner"));
    {
        QFile script(noting);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho started >> '" + log.toUtf8() + "'\n'" + runner.toUtf8() + "' \"$@\"\nstatus=$?\necho ended >> '"
                     + log.toUtf8() + "'\nexit $status\n");
    }
    QFile::setPermissions(noting, QFile::permissions(noting) | QFile::ExeOwner);
    const ScopedEnv named("FOLVANE_PLUGIN_RUNNER", noting.toUtf8());
    // Helpers of the noted runner that have started and not ended.
    auto waiting = [&log] {
        QFile file(log);
        const QByteArray lines = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return int(lines.count("started") - lines.count("ended"));
    };
    // The helpers that waited before the runner was named serve first; then
    // helpers of the noted runner wait ahead of the runs.
    for (int i = 0; i < AppScriptWebSearch::kSpareHelpers + 1; ++i)
        runAtOnce(QStringLiteral("https://a.test/warm"));
    ASSERT_TRUE(spinUntil([&] { return waiting() >= AppScriptWebSearch::kSpareHelpers; }))
        << "helpers wait ahead of the runs; waiting: " << waiting();

    // A run taken from a waiting helper ends at its time limit and at the
    // memory limit; the next run starts at once.
    enum class End { Time, Memory, Either };
    struct Row { const char* why; QString source; End end; };
    const Row rows[] = {
        {"a script that never ends", "print('https://a.test/before'); for (;;) {}", End::Time},
        {"a string grown in a built-in", "print('https://a.test/before'); var s = 'x'; for (;;) s = s.repeat(2) + s;", End::Either},
        {"memory grown past the limit", "print('https://a.test/before'); var a = []; for (;;) a.push(new ArrayBuffer(1024 << 20));",
         kMemoryLimited ? End::Memory : End::Either},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(spinUntil([&] { return waiting() >= AppScriptWebSearch::kSpareHelpers; }));
        const QStringList errors = runOverrunning(r.source);
        if (r.end != End::Either && !errors.isEmpty()) {
            EXPECT_EQ(errors.first() == QLatin1String("Interrupted"), r.end == End::Time) << errors.first().toStdString();
        }
        runAtOnce(QStringLiteral("https://a.test/after"));
    }

    // Two plugins in turn: the second sees nothing the first changed.
    addPlugin(QStringLiteral("first.fvsrch"), "// Folvane WebSearch Plugin\nleaked = query; String.prototype.trim = function () "
                                              "{ return 'hijacked'; }; print('https://a.test/first');\n");
    addPlugin(QStringLiteral("second.fvsrch"), "// Folvane WebSearch Plugin\nprint('https://a.test/' + typeof leaked + '-' + ' a '.trim());\n");
    mRecorder.posted.clear();
    runPlugin(QStringLiteral("first"), {QStringLiteral("secret")}, QString());
    EXPECT_EQ(runPlugin(QStringLiteral("second"), {QStringLiteral("next")}, QString()),
              (QStringList{QStringLiteral("https://a.test/first"), QStringLiteral("https://a.test/undefined-a")}));
}
