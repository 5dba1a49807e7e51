/*
 * Checks RowHeights against a plain vector holding the same heights. Each step makes one random
 * change to both, then compares size, total, and one random row's offset, height and lookups by
 * point. The sums are recomputed from the vector at each step.
 */
#include "ui/agents/RowHeights.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

using namespace vantle;

namespace {

// Rows added, changed and cut in a random order: every offset and every
// lookup agrees with plain sums over the heights.
TEST(RowHeights, OffsetsAndLookupsAgreeWithPlainSums) {
    // The fixed seed repeats the same steps on every run, so a printed step number can be reached
    // again.
    std::mt19937 random(7);
    RowHeights heights;
    std::vector<int> plain;
    for (int step = 0; step < 3000; ++step) {
        const int action = int(random() % 10);
        if (action < 6 || plain.empty()) {
            const int height = int(random() % 90) + 1;
            heights.append(height);
            plain.push_back(height);
        } else if (action < 9) {
            const size_t row = random() % plain.size();
            const int height = int(random() % 90) + 1;
            heights.set(qsizetype(row), height);
            plain[row] = height;
        } else {
            // The modulus is one above the size, so a cut may keep every row or none.
            const size_t rows = random() % (plain.size() + 1);
            heights.truncate(qsizetype(rows));
            plain.resize(rows);
        }
        ASSERT_EQ(heights.size(), qsizetype(plain.size()));
        ASSERT_EQ(heights.total(), std::accumulate(plain.begin(), plain.end(), qint64(0))) << step;
        // With no rows a lookup gives -1, and the modulus below would divide by zero.
        if (plain.empty()) {
            EXPECT_EQ(heights.rowAt(0), -1);
            continue;
        }
        const size_t row = random() % plain.size();
        const qint64 top = std::accumulate(plain.begin(), plain.begin() + qsizetype(row), qint64(0));
        ASSERT_EQ(heights.offset(qsizetype(row)), top) << step;
        ASSERT_EQ(heights.height(qsizetype(row)), plain[row]);
        // The row's first and last point, and the ends beyond the rows.
        ASSERT_EQ(heights.rowAt(top), qsizetype(row)) << step;
        // Heights 10 and 20 put row 1 on points 10 to 29.
        ASSERT_EQ(heights.rowAt(top + plain[row] - 1), qsizetype(row)) << step;
        ASSERT_EQ(heights.rowAt(-5), 0);
        ASSERT_EQ(heights.rowAt(heights.total() + 5), heights.size() - 1);
    }
}

} // namespace
