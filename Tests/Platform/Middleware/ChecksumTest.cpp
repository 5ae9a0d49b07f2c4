// The frame checksum against its definition, a byte at a time, over the
// lengths where the fast paths start and stop and the worst case for
// overflow (every byte 0xFF over long runs).
#include "SOACrypt.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <random>

namespace {

uint32_t AdlerByDefinition(const QByteArray &bytes, uint32_t adler = 1)
{
    uint32_t a = adler & 0xffff, b = adler >> 16;
    for (char c : bytes) {
        a = (a + uchar(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

} // namespace

TEST(SOAChecksum, MatchesTheDefinitionAtEveryBoundary)
{
    EXPECT_EQ(SOAAdler32("Wikipedia", 9), 0x11E60398u);
    EXPECT_EQ(SOAAdler32("", 0), 1u);

    std::mt19937 random(7);
    const int lengths[] = {1, 15, 16, 17, 31, 32, 33, 5551, 5552, 5553, 11104, 11120, 100003};
    for (int length : lengths) {
        QByteArray noise(length, Qt::Uninitialized);
        for (char &c : noise)
            c = char(random());
        const QByteArray ones(length, char(0xFF));
        for (const QByteArray &bytes : {noise, ones}) {
            const uint32_t whole = SOAAdler32(bytes.constData(), size_t(bytes.size()));
            ASSERT_EQ(whole, AdlerByDefinition(bytes)) << "length " << length;
            // Summed in two parts, as a frame's head and tail are.
            const qsizetype cut = length / 3;
            const uint32_t head = SOAAdler32(bytes.constData(), size_t(cut));
            ASSERT_EQ(SOAAdler32(bytes.constData() + cut, size_t(length - cut), head), whole) << "length " << length;
        }
    }
    // A running sum near its limits going in.
    const QByteArray ones(40000, char(0xFF));
    const uint32_t start = (65520u << 16) | 65520u;
    EXPECT_EQ(SOAAdler32(ones.constData(), size_t(ones.size()), start), AdlerByDefinition(ones, start));
}
