// The row cache's policy, which the query and the report's preview share: at most so many
// blocks, the one used least recently given up first, never the block asked for nor the one
// being filled; a look that is not a use leaves the order alone; a block given up is gone even
// for the last-found shortcut; rows of another form turn into Qt's values with nothing lost.

#include "data/Reader.h"
#include "data/RowCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// A block holding one row whose only value is `tag`.
std::unique_ptr<KeptRows> Tagged(int tag)
{
    auto rows = std::make_unique<VariantRows>();
    rows->Add({QVariant(tag)});
    return rows;
}

std::set<qint64> Held(RowCache& cache, qint64 upTo)
{
    std::set<qint64> held;
    for (qint64 b = 0; b <= upTo; ++b)
        if (cache.Holds(b))
            held.insert(b);
    return held;
}

struct EvictionCase {
    const char* name;
    std::vector<qint64> put;   // in order, each followed by Trim(that block)
    std::vector<qint64> used;  // Find()s after the first three puts
    qint64 filling;            // spared by every Trim; -1 for none
    std::set<qint64> held;
};

void PrintTo(const EvictionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RowCacheEviction : public ::testing::TestWithParam<EvictionCase> {};

TEST_P(RowCacheEviction, GivesUpTheBlocksUsedLeastRecently)
{
    const EvictionCase& c = GetParam();
    RowCache cache(1, 3);
    for (size_t i = 0; i < c.put.size(); ++i) {
        if (i == 3)
            for (const qint64 b : c.used)
                ASSERT_NE(cache.Find(b), nullptr) << "block " << b;
        cache.Put(c.put[i], Tagged(static_cast<int>(c.put[i])));
        cache.Trim(c.put[i], c.filling);
    }
    EXPECT_EQ(Held(cache, 20), c.held);
    EXPECT_EQ(cache.HeldBlocks(), static_cast<int>(c.held.size()));
    for (const qint64 b : c.held)
        EXPECT_EQ(cache.Find(b)->Value(0, 0).toInt(), b);
}

INSTANTIATE_TEST_SUITE_P(
    Policy, RowCacheEviction,
    ::testing::Values(EvictionCase{"OldestGoFirst", {0, 1, 2, 3, 4}, {}, -1, {2, 3, 4}},
                      EvictionCase{"AUseKeepsABlock", {0, 1, 2, 3, 4}, {0}, -1, {0, 3, 4}},
                      EvictionCase{"TheFillingBlockStays", {0, 1, 2, 3, 4}, {}, 0, {0, 3, 4}},
                      EvictionCase{"PutAgainReplacesAndCountsOnce", {0, 1, 2, 1, 1}, {}, -1, {0, 1, 2}}),
    [](const ::testing::TestParamInfo<EvictionCase>& info) { return std::string(info.param.name); });

TEST(RowCache, ABlockGivenUpIsNotFoundThroughTheLastFound)
{
    RowCache cache(1, 2);
    cache.Put(0, Tagged(0));
    cache.Put(1, Tagged(1));
    cache.Put(2, Tagged(2));
    // Block 0 found last, then given up: the other two are spared.
    ASSERT_NE(cache.Find(0), nullptr);
    cache.Trim(1, 2);
    EXPECT_FALSE(cache.Holds(0));
    EXPECT_EQ(cache.Find(0), nullptr);
    EXPECT_EQ(cache.HeldBlocks(), 2);

    // The same for the block filled last.
    cache.Filling(3) = Tagged(3);
    cache.Trim(1, 2);
    EXPECT_FALSE(cache.Holds(3));
    EXPECT_EQ(cache.Find(3), nullptr);
    EXPECT_EQ(cache.Find(1)->Value(0, 0).toInt(), 1);
}

TEST(RowCache, APeekLeavesTheOrderOfUseAlone)
{
    RowCache cache(1, 2);
    cache.Put(0, Tagged(0));
    cache.Put(1, Tagged(1));
    ASSERT_NE(cache.Peek(0), nullptr);
    EXPECT_EQ(cache.Peek(0)->Value(0, 0).toInt(), 0);
    EXPECT_EQ(cache.Peek(7), nullptr);
    cache.Put(2, Tagged(2));
    cache.Trim(2);
    EXPECT_EQ(Held(cache, 5), (std::set<qint64>{1, 2}));
}

TEST(RowCache, NewBoundsGiveEveryBlockUp)
{
    RowCache cache(256, 40);
    cache.Put(0, Tagged(0));
    cache.Put(1, Tagged(1));
    EXPECT_EQ(cache.HeldRows(), 2);
    cache.SetBounds(16, 4);
    EXPECT_EQ(cache.HeldBlocks(), 0);
    EXPECT_EQ(cache.Find(0), nullptr);
    EXPECT_EQ(cache.BlockRows(), 16);
    EXPECT_EQ(cache.MaxBlocks(), 4);
    EXPECT_EQ(cache.BlockOf(31), 1);
    EXPECT_EQ(cache.OffsetOf(31), 15);
}

// Rows of a form of their own (as an engine's reading keeps them): the tags 10, 11, ...
class OwnRows final : public KeptRows {
public:
    int Rows() const override { return rows_; }
    int Columns() const override { return 2; }
    QVariant Value(int row, int column) const override
    {
        return row < rows_ && column < 2 ? QVariant(10 + row + 100 * column) : QVariant();
    }
    void Reserve(int rows) override { reserved_ = rows; }
    int rows_ = 0;
    int reserved_ = 0;
};

// A reading whose rows go into OwnRows, one value pair a row.
class OwnReading final : public RowReading {
public:
    const QSqlError& Error() const override { return error_; }
    int Columns() const override { return 2; }
    QString Name(int column) const override { return column == 0 ? QStringLiteral("A") : QStringLiteral("B"); }
    bool Next(int) override { return ++row_ < 100; }
    QVariant Value(int column) const override { return QVariant(10 + row_ + 100 * column); }
    std::unique_ptr<KeptRows> NewRows() const override { return std::make_unique<OwnRows>(); }
    bool AppendRow(KeptRows& rows) const override
    {
        auto* own = dynamic_cast<OwnRows*>(&rows);
        if (!own)
            return RowReading::AppendRow(rows);
        ++own->rows_;
        return true;
    }

private:
    QSqlError error_;
    int row_ = -1;
};

TEST(RowCache, RowsOfAnotherFormTurnIntoQtsValuesWithNothingLost)
{
    OwnReading reading;
    std::unique_ptr<KeptRows> rows;
    // Read in the reading's own form, room made for the cache's block.
    ASSERT_TRUE(reading.Next(0));
    AppendReadingRow(rows, reading, 50);
    ASSERT_TRUE(reading.Next(0));
    AppendReadingRow(rows, reading, 50);
    ASSERT_NE(dynamic_cast<OwnRows*>(rows.get()), nullptr);
    EXPECT_EQ(static_cast<OwnRows*>(rows.get())->reserved_, 50);

    // A row of Qt's values after them: the block turns into Qt's values.
    AppendValues(rows, {QVariant(QStringLiteral("x")), QVariant()});
    ASSERT_NE(dynamic_cast<VariantRows*>(rows.get()), nullptr);
    // And the reading's next row goes on in that form.
    ASSERT_TRUE(reading.Next(0));
    AppendReadingRow(rows, reading, 50);

    ASSERT_EQ(rows->Rows(), 4);
    EXPECT_EQ(rows->Value(0, 0).toInt(), 10);
    EXPECT_EQ(rows->Value(1, 1).toInt(), 111);
    EXPECT_EQ(rows->Value(2, 0).toString().toStdString(), "x");
    EXPECT_TRUE(rows->Value(2, 1).isNull());
    EXPECT_EQ(rows->Value(3, 0).toInt(), 12);
    EXPECT_EQ(rows->Value(3, 1).toInt(), 112);
}

}  // namespace
