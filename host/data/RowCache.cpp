/*
 * Keeps rows in numbered blocks and gives up those used least recently. Each access through Find,
 * Filling or Put stamps the block from a running counter, and Trim drops the lowest stamps. A
 * shortcut to the block found last spares the map lookup, and has to be reset whenever that block
 * goes. Adding a block does not trim, so the caller calls Trim to get back within the limit.
 */
#include "data/RowCache.h"
#include "data/Reader.h"

#include <algorithm>

void AppendReadingRow(std::unique_ptr<KeptRows>& rows, const RowReading& reading, int expected)
{
    if (!rows) {
        rows = reading.NewRows();
        rows->Reserve(expected);
    }
    if (!reading.AppendRow(*rows)) {
        // The block is rebuilt as QVariants, a form that a reading must accept, and the row that
        // was refused is added again.
        rows = VariantRows::From(*rows);
        reading.AppendRow(*rows);
    }
}

void AppendValues(std::unique_ptr<KeptRows>& rows, std::vector<QVariant> values)
{
    auto* variants = dynamic_cast<VariantRows*>(rows.get());
    if (!variants) {
        rows = rows ? VariantRows::From(*rows) : std::make_unique<VariantRows>();
        variants = static_cast<VariantRows*>(rows.get());
    }
    variants->Add(std::move(values));
}

// At least one row, since BlockOf and OffsetOf divide by it; at least two blocks, since Trim may
// have to spare two.
RowCache::RowCache(int blockRows, int maxBlocks) : blockRows_(std::max(1, blockRows)), maxBlocks_(std::max(2, maxBlocks))
{
}

void RowCache::Clear()
{
    blocks_.clear();
    last_ = nullptr;
    lastNumber_ = -1;
}

void RowCache::SetBounds(int blockRows, int maxBlocks)
{
    // Block numbers depend on the block size: row 250 is in block 2 with 100 rows a block, but in
    // block 1 with 200. Blocks kept across the change would answer for the wrong rows.
    Clear();
    blockRows_ = std::max(1, blockRows);
    maxBlocks_ = std::max(2, maxBlocks);
}

RowCache::Block& RowCache::Use(Block& block)
{
    block.used = ++uses_;
    return block;
}

const KeptRows* RowCache::Find(qint64 block)
{
    if (last_ && lastNumber_ == block)
        return Use(*last_).rows.get();
    auto it = blocks_.find(block);
    if (it == blocks_.end())
        return nullptr;
    // Stays valid while other blocks come and go, because std::map does not move its elements.
    last_ = &it->second;
    lastNumber_ = block;
    return Use(it->second).rows.get();
}

const KeptRows* RowCache::Peek(qint64 block) const
{
    const auto it = blocks_.find(block);
    return it == blocks_.end() ? nullptr : it->second.rows.get();
}

std::unique_ptr<KeptRows>& RowCache::Filling(qint64 block)
{
    if (last_ && lastNumber_ == block)
        return Use(*last_).rows;
    // Creates the block with null rows if it is missing, so Holds() is true while Find() still
    // gives null until rows are put in.
    Block& kept = blocks_[block];
    last_ = &kept;
    lastNumber_ = block;
    return Use(kept).rows;
}

void RowCache::Put(qint64 block, std::unique_ptr<KeptRows> rows)
{
    Filling(block) = std::move(rows);
}

void RowCache::Trim(qint64 keep, qint64 filling)
{
    while (static_cast<qint64>(blocks_.size()) > maxBlocks_) {
        auto drop = blocks_.end();
        // Example: with a limit of 2 and stamps 5, 9 and 7, where 5 belongs to `keep`, the block
        // stamped 7 goes.
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
            if (it->first != keep && it->first != filling &&
                (drop == blocks_.end() || it->second.used < drop->second.used))
                drop = it;
        if (drop == blocks_.end())
            return;
        // Done before the erase, or the shortcut would point to a destroyed block.
        if (drop->first == lastNumber_) {
            last_ = nullptr;
            lastNumber_ = -1;
        }
        blocks_.erase(drop);
    }
}

qint64 RowCache::HeldRows() const
{
    qint64 rows = 0;
    for (const auto& [number, block] : blocks_)
        rows += block.rows ? block.rows->Rows() : 0;
    return rows;
}
