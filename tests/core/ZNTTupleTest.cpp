/*
 * Checks a tuple of variants built from a list or from a chain of nested pairs, then read by
 * index, counted and compared. The helpers build the nested pairs and read a tuple back into a
 * list, so that whole rows can be compared at once.
 */
#include "core/ZNTException.h"
#include "core/ZNTTuple.h"
#include "core/ZNTObjectWithProperties.h"

#include <gtest/gtest.h>

namespace {

// Wrapped as a variant so that the result can be a side of another pair.
QVariant pair(const QVariant& left, const QVariant& right)
{
    return Pair(left, right).toVariant();
}

QVariantList elementsOf(const ZNTTuple& tuple)
{
    QVariantList list;
    for (qint64 i = 0; i < tuple.count(); ++i)
        list.append(tuple[i]);
    return list;
}

// Adds nothing; it only gives variantObject a concrete type to ask for.
class TupleThing : public ZNTCoreLib::ZNTObjectWithProperties {};

} // namespace

TEST(Tuple, CopiesTheListItIsGiven)
{
    QVariantList list{1, QStringLiteral("two")};
    const ZNTTuple tuple(list);
    // Both an added and a replaced element must leave the tuple alone.
    list.append(3);
    list[0] = 9;
    EXPECT_EQ(tuple.count(), 2);
    EXPECT_TRUE(variantEquals(tuple[0], 1));
    EXPECT_TRUE(variantEquals(tuple[1], QStringLiteral("two")));
}

TEST(Tuple, SharesTheObjectsItHolds)
{
    const auto thing = std::make_shared<TupleThing>();
    const ZNTTuple tuple(QVariantList{objectVariant(thing)});
    // Compares the pointers, so an equal copy of the object would fail.
    EXPECT_EQ(variantObject<TupleThing>(tuple[0]), thing);
}

// Each pair gives its left value and the walk goes on to the right; the first right value that is
// not a pair becomes the last element. So an empty right value still counts, giving 2 elements,
// but a start that is no pair, even 5, gives none.
TEST(Tuple, FollowsAChainOfPairsByItsRightValues)
{
    const QVariant a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c")), d(QStringLiteral("d"));
    struct Row { const char* why; QVariant chain; QVariantList expected; };
    const Row rows[] = {
        {"a, (b, (c, d))", pair(a, pair(b, pair(c, d))), {a, b, c, d}},
        {"one pair", pair(a, b), {a, b}},
        {"a pair on the left stays whole", pair(a, pair(pair(b, c), d)), {a, pair(b, c), d}},
        {"none on the right is an element", pair(a, QVariant()), {a, QVariant()}},
        {"no pair", QVariant(), {}},
        {"not a pair", QVariant(5), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTTuple tuple = ZNTTuple::fromPair(r.chain);
        EXPECT_TRUE(variantEquals(elementsOf(tuple), r.expected));
        EXPECT_EQ(tuple.count(), r.expected.size());
    }
}

TEST(Tuple, ComparesLengthFirstThenElements)
{
    using L = QVariantList;
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), capitalA = QStringLiteral("A");
    struct Row { const char* why; L left; L right; int expected; };
    const Row rows[] = {
        {"longer is greater whatever the values", L{1, 1, 1}, L{9, 9}, 1},
        {"shorter is smaller", L{9}, L{0, 0}, -1},
        {"two empty tuples", L{}, L{}, 0},
        {"first difference decides", L{1, a}, L{1, b}, -1},
        {"earlier index decides first", L{2, a}, L{1, b}, 1},
        {"texts ignore letter case", L{1, capitalA}, L{1, a}, 0},
        {"numbers by value", L{1, 2.0}, L{qint64(1), 2}, 0},
        {"none is below a value", L{QVariant()}, L{0}, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTTuple left(r.left), right(r.right);
        EXPECT_EQ(left.compare(right), r.expected);
        // Swapping the sides must flip the sign, so each row is checked both ways.
        EXPECT_EQ(right.compare(left), -r.expected);
    }
    // Null sorts below even the empty tuple, so this is 1 and not 0.
    EXPECT_EQ(ZNTTuple(L{}).compare(nullptr), 1);
    EXPECT_EQ(ZNTTuple(L{1}).compare(nullptr), 1);
}

TEST(Tuple, RefusesAnIndexOutOfRange)
{
    const ZNTTuple tuple(QVariantList{1, 2});
    EXPECT_TRUE(variantEquals(tuple[1], 2));
    // Covers below the start, one past the end, and 2 to the power 40, which would turn into a
    // valid 0 if cut to 32 bits.
    for (qint64 bad : {qint64(-1), qint64(2), qint64(1) << 40}) {
        try {
            (void)tuple[bad];
            ADD_FAILURE() << "index " << bad << " was read";
        } catch (const ZNTCoreLib::ZNTException& e) {
            EXPECT_EQ(e.errorNumber(), -108);
        }
    }
    EXPECT_EQ(tuple.count(), 2);
}
