/*
 * Checks zntEqualStyle by changing one thing at a time in a copy of a base run. Bold, italic,
 * underline, size, font and colour make runs differ; text and strike-through do not.
 */
#include "core/StyleComparison.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

TEST(EqualStyle, ComparesTheSixAttributesOnly)
{
    StyleRun base;
    base.text = QStringLiteral("A title");
    base.font = QStringLiteral("Verdana");
    base.size = 11;
    base.textColor = 0x0A141E;

    struct Row { const char* why; std::function<void(StyleRun&)> change; bool equal; };
    // Near 11, neighbouring 32-bit floats lie about 0.00000095 apart, so 11.0000000001 rounds to
    // 11 and counts as equal, while 11.5 does not.
    const Row rows[] = {
        {"unchanged", [](StyleRun&) {}, true},
        {"only the text differs", [](StyleRun& r) { r.text = QStringLiteral("Other words"); }, true},
        {"font name in other letter case", [](StyleRun& r) { r.font = QStringLiteral("VERDANA"); }, true},
        {"size equal as 32-bit floats", [](StyleRun& r) { r.size = 11.0000000001; }, true},
        {"strike-through is not compared", [](StyleRun& r) { r.strikeThrough = true; }, true},
        {"bold", [](StyleRun& r) { r.bold = true; }, false},
        {"italic", [](StyleRun& r) { r.italic = true; }, false},
        {"size", [](StyleRun& r) { r.size = 11.5; }, false},
        {"font name", [](StyleRun& r) { r.font = QStringLiteral("Georgia"); }, false},
        {"colour", [](StyleRun& r) { r.textColor = 0x0A141F; }, false},
        {"underline", [](StyleRun& r) { r.underline = true; }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StyleRun other = base;
        r.change(other);
        // Asked both ways round, as the answer must not depend on which run comes first.
        EXPECT_EQ(zntEqualStyle(base, other), r.equal);
        EXPECT_EQ(zntEqualStyle(other, base), r.equal);
    }
}
