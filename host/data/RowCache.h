#pragma once
// The rows a reader of a statement keeps while they are looked at: blocks of a fixed number
// of rows, each in the form its reading gave it (data/KeptRows.h: the engine's own bytes or
// text, a value made a QVariant only when it is read), at most so many blocks at once, the
// block used least recently given up first. The query (data/Db.h) and the report's preview
// (report/ReportEngine.h) keep their rows here; each reads a block it gave up again its own
// way (a cursor, a bounded statement, a new pass), so memory stays flat however far a list or
// a report goes.

#include "data/KeptRows.h"

#include <QVariant>
#include <QtGlobal>

#include <map>
#include <memory>
#include <vector>

class RowReading;

// The reading's current row added to `rows`: `rows` made in the reading's own form when it is
// empty (room for `expected` rows), turned into Qt's values first when it holds another form
// (a first page read elsewhere, then the engine's reading).
void AppendReadingRow(std::unique_ptr<KeptRows>& rows, const RowReading& reading, int expected);
// A row of Qt's values added to `rows`, which is turned into Qt's values when of another form.
void AppendValues(std::unique_ptr<KeptRows>& rows, std::vector<QVariant> values);

class RowCache {
public:
    RowCache(int blockRows, int maxBlocks);

    int BlockRows() const { return blockRows_; }
    int MaxBlocks() const { return maxBlocks_; }
    // Gives every block up.
    void Clear();
    // Gives every block up and takes the new bounds.
    void SetBounds(int blockRows, int maxBlocks);

    qint64 BlockOf(qint64 row) const { return row / blockRows_; }
    int OffsetOf(qint64 row) const { return static_cast<int>(row % blockRows_); }

    // The block's rows, marked as used now; null when the block is not held.
    const KeptRows* Find(qint64 block);
    bool Holds(qint64 block) const { return blocks_.count(block) != 0; }
    // The block's rows as Find gives them, left where it stands in the order of use.
    const KeptRows* Peek(qint64 block) const;
    // The rows of a block being filled as it is read, held (empty) from now on and marked as
    // used; valid until the block is given up.
    std::unique_ptr<KeptRows>& Filling(qint64 block);
    // The block's rows from now on, in place of any held, marked as used.
    void Put(qint64 block, std::unique_ptr<KeptRows> rows);
    // Gives up the blocks used least recently, never `keep` nor `filling`, until at most
    // MaxBlocks() remain.
    void Trim(qint64 keep, qint64 filling = -1);

    int HeldBlocks() const { return static_cast<int>(blocks_.size()); }
    qint64 HeldRows() const;

private:
    struct Block {
        std::unique_ptr<KeptRows> rows;
        quint64 used = 0;
    };
    Block& Use(Block& block);

    int blockRows_;
    int maxBlocks_;
    std::map<qint64, Block> blocks_;
    // A list is read a row and a value at a time: mostly from the block found last.
    Block* last_ = nullptr;
    qint64 lastNumber_ = -1;
    quint64 uses_ = 0;
};
