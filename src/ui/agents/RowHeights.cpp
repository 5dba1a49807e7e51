#include "RowHeights.h"

namespace vantle {

namespace {
size_t lowBit(size_t i) { return i & (~i + 1); }
} // namespace

qint64 RowHeights::offset(qsizetype row) const {
    qint64 sum = 0;
    for (size_t i = size_t(row); i > 0; i -= lowBit(i))
        sum += m_tree[i - 1];
    return sum;
}

qsizetype RowHeights::rowAt(qint64 y) const {
    if (m_heights.empty())
        return -1;
    // The most rows whose heights together stay at or below y.
    size_t at = 0;
    size_t step = 1;
    while (step * 2 <= m_tree.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (at + step <= m_tree.size() && m_tree[at + step - 1] <= y) {
            at += step;
            y -= m_tree[at - 1];
        }
    }
    return std::min<qsizetype>(qsizetype(at), size() - 1);
}

void RowHeights::append(int height) {
    m_heights.push_back(height);
    const size_t i = m_heights.size();
    // The new node sums its own row and the nodes it covers below it.
    qint64 node = height;
    for (size_t j = i - 1; j > i - lowBit(i); j -= lowBit(j))
        node += m_tree[j - 1];
    m_tree.push_back(node);
}

void RowHeights::set(qsizetype row, int height) {
    const qint64 delta = qint64(height) - m_heights[size_t(row)];
    if (delta == 0)
        return;
    m_heights[size_t(row)] = height;
    for (size_t i = size_t(row) + 1; i <= m_tree.size(); i += lowBit(i))
        m_tree[i - 1] += delta;
}

void RowHeights::truncate(qsizetype rows) {
    if (rows >= size())
        return;
    // A prefix of a Fenwick tree is the tree of that prefix.
    m_heights.resize(size_t(rows));
    m_tree.resize(size_t(rows));
}

void RowHeights::clear() {
    m_heights.clear();
    m_tree.clear();
}

} // namespace vantle
