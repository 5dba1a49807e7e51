/*
 * Checks how hex colour texts become opaque RGB colours, and that the shared cache in front of the
 * parser remembers results per exact text. The parameterised test sends each text through both the
 * plain parser and the cache, so the two cannot drift apart. The cache is one process-wide object
 * that every test here uses, so parse counts are compared with a starting value rather than with
 * zero.
 */
#include "ui/components/HexColorCache.h"

#include <QThread>
#include <gtest/gtest.h>

#include <vector>

using vantle::HexColorCache;

namespace {

struct HexCase {
    const char* text;
    int red, green, blue;
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class HexParse : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexParse, ReadsTheLowTwentyFourBitsAsOpaqueRgb) {
    const HexCase c = GetParam();
    for (const QColor& color :
         {HexColorCache::parse(QString::fromUtf8(c.text)), HexColorCache::shared().color(QString::fromUtf8(c.text))}) {
        EXPECT_EQ(color.red(), c.red) << c.text;
        EXPECT_EQ(color.green(), c.green) << c.text;
        EXPECT_EQ(color.blue(), c.blue) << c.text;
        EXPECT_EQ(color.alpha(), 255) << c.text;
        EXPECT_EQ(color.spec(), QColor::Rgb);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HexParse,
                         ::testing::Values(HexCase{"#daff7d", 0xda, 0xff, 0x7d}, HexCase{"daff7d", 0xda, 0xff, 0x7d},
                                           HexCase{" #daff7d ", 0xda, 0xff, 0x7d},
                                           HexCase{"\n #3b82f6\t\n", 0x3b, 0x82, 0xf6},
                                           HexCase{"0xdaff7d", 0xda, 0xff, 0x7d}, HexCase{"0X00ff00", 0, 255, 0},
                                           HexCase{"#DAFF7D", 0xda, 0xff, 0x7d},
                                           // Three digits are a number, not shorthand.
                                           HexCase{"#fff", 0, 15, 255},
                                           // Eight digits: the last six are the colour, opacity stays.
                                           HexCase{"#ff000080", 0, 0, 128},
                                           // Scanning stops at the first non-digit.
                                           HexCase{"12zz34", 0, 0, 0x12}, HexCase{"#ab-cd", 0, 0, 0xab},
                                           HexCase{"zz", 0, 0, 0}, HexCase{"", 0, 0, 0}, HexCase{"#", 0, 0, 0},
                                           HexCase{"0x", 0, 0, 0}, HexCase{"  ", 0, 0, 0},
                                           // Only the ends are trimmed, and only of non-alphanumerics.
                                           HexCase{"(#00ff00)", 0, 255, 0}, HexCase{"\u00e9ff", 0, 0, 0},
                                           // Too many digits saturate.
                                           HexCase{"123456789abcdef012", 255, 255, 255}));

TEST(HexColorCache, RepeatedTextIsParsedOnceAndSpellingsAreSeparateKeys) {
    HexColorCache& cache = HexColorCache::shared();
    // The counts below hold only if none of the three spellings was looked up earlier in the
    // process. The parameterised cases use this colour with other whitespace around it, which is a
    // different key.
    const int before = cache.parseCount();
    const QColor first = cache.color(QStringLiteral("#3b82f6"));
    EXPECT_EQ(cache.parseCount(), before + 1);
    EXPECT_EQ(cache.color(QStringLiteral("#3b82f6")), first);
    EXPECT_EQ(cache.parseCount(), before + 1);
    // Same colour, different texts: each is its own entry.
    EXPECT_EQ(cache.color(QStringLiteral("3b82f6")), first);
    EXPECT_EQ(cache.color(QStringLiteral(" #3b82f6\n")), first);
    EXPECT_EQ(cache.parseCount(), before + 3);
}

TEST(HexColorCache, ConcurrentLookupsAgree) {
    std::vector<QThread*> threads;
    // Sized before any thread starts, so the vector never reallocates and each thread writes only
    // its own slot. The slots are read after every thread has been waited for.
    std::vector<QColor> seen(8);
    for (int t = 0; t < 8; ++t) {
        // Fifty texts are looked up ten times by each thread, so first parses and repeated hits
        // overlap. The last round is i = 499, and 499 % 50 = 49 gives "#000031", blue 49.
        threads.push_back(QThread::create([t, &seen] {
            for (int i = 0; i < 500; ++i)
                seen[t] = HexColorCache::shared().color(QStringLiteral("#%1").arg(i % 50, 6, 16, QLatin1Char('0')));
        }));
        threads.back()->start();
    }
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    for (const QColor& color : seen)
        EXPECT_EQ(color, QColor(0, 0, 499 % 50));
}

} // namespace
