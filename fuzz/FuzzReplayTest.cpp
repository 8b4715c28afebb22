// Every input a fuzz target once found a fault with (fuzz/regressions/
// <target>) and every seed it starts from (fuzz/corpus/<target>), run
// through the target's own entry point, built with the program's compiler
// and no fuzzing engine: a target that aborts or crashes on one fails its
// test, whose output names the input last begun.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#define FV_FUZZ_TARGET(name) extern "C" int fvFuzzOne_##name(const uint8_t* data, size_t size);
#include "FuzzTargets.inc"
#undef FV_FUZZ_TARGET

namespace {

struct FuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

#define FV_FUZZ_TARGET(name) FuzzTarget{#name, fvFuzzOne_##name},
const FuzzTarget kFuzzTargets[] = {
#include "FuzzTargets.inc"
};
#undef FV_FUZZ_TARGET

QString fuzzFolder(const char* kind, const char* target)
{
    return QStringLiteral(FV_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target));
}

QStringList filesIn(const QString& folder)
{
    QStringList files;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append(entry.filePath());
    return files;
}

// Named in the test's listing by the target's name.
void PrintTo(const FuzzTarget& target, std::ostream* out)
{
    *out << target.name;
}

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

} // namespace

TEST_P(FuzzReplay, EveryKeptInputRunsClean)
{
    const FuzzTarget& target = GetParam();
    const QStringList inputs = filesIn(fuzzFolder("regressions", target.name)) + filesIn(fuzzFolder("corpus", target.name));
    EXPECT_FALSE(inputs.isEmpty()) << "a target without seeds";
    for (const QString& path : inputs) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        // Said before it runs: a fault ends the program, and this line names the input.
        std::fprintf(stderr, "replaying %s\n", qPrintable(path));
        std::fflush(stderr);
        EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzReplay, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

TEST(FuzzReplayFolders, EachNamesATarget)
{
    // An input kept under a name no target has would never run.
    for (const char* kind : {"regressions", "corpus"}) {
        for (const QString& folder : QDir(QStringLiteral(FV_FUZZ_DIR "/") + QLatin1String(kind)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool known = false;
            for (const FuzzTarget& target : kFuzzTargets)
                known = known || folder == QLatin1String(target.name);
            EXPECT_TRUE(known) << kind << "/" << folder.toStdString();
        }
    }
}
