/*
 * Packs values end to end in one buffer and finds a cell by its row-major index, converting it
 * only when read.
 */
#include "data/PgTextRows.h"
#include "data/PgTextValue.h"

#include <algorithm>

PgTextRows::PgTextRows(std::vector<unsigned> types) : types_(std::move(types)) {}

int PgTextRows::Rows() const
{
    // Division drops a row still being filled: 7 values in 3 columns count as 2 rows.
    return types_.empty() ? 0 : static_cast<int>(ends_.size() / types_.size());
}

void PgTextRows::Add(const char* text, int length)
{
    bytes_.append(text, static_cast<size_t>(length));
    ends_.push_back(static_cast<unsigned>(bytes_.size()));
    bytes_.push_back('\0');
    nulls_.push_back(false);
}

void PgTextRows::Reserve(int rows)
{
    const size_t values = static_cast<size_t>(std::max(0, rows)) * types_.size();
    ends_.reserve(values);
    nulls_.reserve(values);
}

void PgTextRows::AddNull()
{
    // A null still takes an end and a NUL, so the next value's start stays one past this end.
    ends_.push_back(static_cast<unsigned>(bytes_.size()));
    bytes_.push_back('\0');
    nulls_.push_back(true);
}

QVariant PgTextRows::Value(int row, int column) const
{
    if (row < 0 || column < 0 || column >= Columns())
        return {};
    const size_t i = static_cast<size_t>(row) * types_.size() + static_cast<size_t>(column);
    if (i >= ends_.size())
        return {};
    const unsigned type = types_[static_cast<size_t>(column)];
    if (nulls_[i])
        return PgNullValue(type);
    // After "ab" and "c" the ends are 2 and 4, so value 1 begins at 3 with length 1.
    const unsigned begin = i == 0 ? 0 : ends_[i - 1] + 1;
    return PgTextValue(bytes_.data() + begin, static_cast<int>(ends_[i] - begin), type);
}
