#pragma once
// Rows kept by a cache in the form their reading gave them (the engine's own values, or Qt's
// where they came that way); a value becomes a QVariant only when it is read.

#include <QVariant>

#include <memory>
#include <vector>

class KeptRows {
public:
    virtual ~KeptRows() = default;
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    virtual QVariant Value(int row, int column) const = 0;
    // Room for about that many rows, asked for before the first is added.
    virtual void Reserve(int) {}
};

// Rows held as Qt's values, for rows that came that way (a first page read elsewhere).
class VariantRows final : public KeptRows {
public:
    int Rows() const override { return static_cast<int>(rows_.size()); }
    int Columns() const override { return rows_.empty() ? 0 : static_cast<int>(rows_.front().size()); }
    QVariant Value(int row, int column) const override;
    void Add(std::vector<QVariant> row) { rows_.push_back(std::move(row)); }
    // The rows of another form, converted.
    static std::unique_ptr<VariantRows> From(const KeptRows& rows);

private:
    std::vector<std::vector<QVariant>> rows_;
};

