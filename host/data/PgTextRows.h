#pragma once
// Rows of a PostgreSQL result kept as the server's text: every value of the rows in one
// UTF-8 buffer, each followed by a NUL, with where each ends and whether it is null. A value
// becomes a QVariant (data/PgTextValue.h) only when it is read.
//
// The lookup list keeps thousands of rows of its cursor in blocks while only a screenful is
// shown; kept as QVariants, each text value was a QString of its own, made, copied and freed,
// about half of what reading a list to its end cost beside libpq alone.

#include "data/KeptRows.h"

#include <QVariant>

#include <string>
#include <vector>

class PgTextRows final : public KeptRows {
public:
    // `types`: the columns' type numbers (pg_type.oid), in order.
    explicit PgTextRows(std::vector<unsigned> types);

    int Columns() const override { return static_cast<int>(types_.size()); }
    int Rows() const override;
    // Values are added one by one, a row's in column order.
    void Add(const char* text, int length);
    void AddNull();
    void Reserve(int rows) override;
    // The value as Qt's PostgreSQL driver would have given it.
    QVariant Value(int row, int column) const override;

private:
    std::vector<unsigned> types_;
    std::string bytes_;
    // By value, in row order: the offset of its NUL in bytes_ (the next value begins after it).
    std::vector<unsigned> ends_;
    std::vector<bool> nulls_;
};
