#pragma once

#include <QtGlobal>

#include <vector>

namespace vantle {

// The heights of a long column of rows, with the offset of any row and the
// row at any offset in logarithmic time (a Fenwick tree): a row that changes
// height or a row added at the end costs the same however long the column is.
class RowHeights {
public:
    qsizetype size() const { return qsizetype(m_heights.size()); }
    int height(qsizetype row) const { return m_heights[size_t(row)]; }
    // The sum of the heights of the rows before `row` (size() for the total).
    qint64 offset(qsizetype row) const;
    qint64 total() const { return offset(size()); }
    // The row that holds `y` (clamped to the first and last row); -1 when empty.
    qsizetype rowAt(qint64 y) const;

    void append(int height);
    void set(qsizetype row, int height);
    // Keeps the first `rows` rows.
    void truncate(qsizetype rows);
    void clear();

private:
    std::vector<int> m_heights;
    // m_tree[i - 1] holds the sum of the heights of rows (i - lowbit(i), i].
    std::vector<qint64> m_tree;
};

} // namespace vantle
