/*
 * Tests savecrypt's format: a 45-byte head made of "HOKI", version byte 1 and 40 more bytes,
 * followed by as many bytes as the plain text. decrypt returns 0 on success, 1 for empty input and
 * 2 for anything damaged, leaving out empty on failure. looks_sealed checks only the length and
 * magic.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/savecrypt.h"

namespace {

const std::string kText = "v=1\nwin_x=-1\nlanguage=de\nlast_dir=/tmp/Ordner\n";

TEST(StoreSavecrypt, SealLayoutAndRoundTrip) {
    // Covers the empty text, embedded NUL and 0xff bytes, and a 70000-byte text; the sealed size
    // is always 45 plus the text length.
    for (const std::string& plain : {std::string(), kText, std::string("a\0b\xff", 4), std::string(70000, 'z')}) {
        const std::string sealed = savecrypt::encrypt(plain);
        ASSERT_EQ(sealed.size(), 45 + plain.size());
        EXPECT_EQ(sealed.substr(0, 4), "HOKI");
        EXPECT_EQ(sealed[4], '\x01');
        EXPECT_TRUE(savecrypt::looks_sealed(sealed));
        // out starts non-empty so that the test shows decrypt replaces its content.
        std::string out = "alt";
        EXPECT_EQ(savecrypt::decrypt(sealed, &out), 0);
        EXPECT_EQ(out, plain);
        // A null out is accepted and still gives 0.
        EXPECT_EQ(savecrypt::decrypt(sealed, nullptr), 0);
    }
}

TEST(StoreSavecrypt, FreshNonceAndNoPlainTextInside) {
    const std::string a = savecrypt::encrypt(kText);
    const std::string b = savecrypt::encrypt(kText);
    // The 24 bytes from offset 5 differ between two seals of the same text, and so does everything
    // after the head.
    EXPECT_NE(a.substr(5, 24), b.substr(5, 24));
    EXPECT_NE(a.substr(45), b.substr(45));
    for (const char* word : {"win_x", "language", "Ordner"}) EXPECT_EQ(a.find(word), std::string::npos) << word;
}

TEST(StoreSavecrypt, EveryFlippedBitBreaksTheSeal) {
    const std::string sealed = savecrypt::encrypt(kText);
    // Every bit of every byte, head included, gives 2 and empties out.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string bad = sealed;
            bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
            std::string out = "alt";
            ASSERT_EQ(savecrypt::decrypt(bad, &out), 2) << "byte " << i << " bit " << bit;
            ASSERT_TRUE(out.empty());
        }
    }
}

TEST(StoreSavecrypt, RejectsMalformedInput) {
    const std::string sealed = savecrypt::encrypt(kText);
    std::string out = "alt";
    EXPECT_EQ(savecrypt::decrypt("", &out), 1);
    EXPECT_TRUE(out.empty());

    std::string version2 = sealed;
    version2[4] = 2;
    // Byte 30 lies in the head's last 16 bytes and byte 50 lies after the head.
    std::string swapped = sealed;  // a valid seal with its tag and ciphertext exchanged in part
    std::swap(swapped[30], swapped[50]);
    if (swapped[30] == swapped[50]) swapped[50] = static_cast<char>(swapped[50] ^ 1);  // equal bytes: no change
    const std::string cases[] = {
        sealed.substr(0, 44),              // one byte short of the smallest file
        sealed.substr(0, sealed.size() - 1),  // cut off
        sealed + "x",                      // grown
        kText + std::string(50, ' '),      // an unsealed text
        "HOKJ" + sealed.substr(4),         // other magic
        version2,
        swapped,
    };
    // A 44-byte input gives 2, not 1; only empty input gives 1.
    for (const std::string& bad : cases) EXPECT_EQ(savecrypt::decrypt(bad, &out), 2) << bad.size();

    EXPECT_FALSE(savecrypt::looks_sealed(sealed.substr(0, 44)));
    EXPECT_FALSE(savecrypt::looks_sealed("HOKJ" + sealed.substr(4)));
    EXPECT_TRUE(savecrypt::looks_sealed(version2));  // the version is not looked at
    // 45 bytes starting with the right magic are enough for looks_sealed.
    EXPECT_TRUE(savecrypt::looks_sealed("HOKI" + std::string(41, '\0')));
}

}  // namespace
