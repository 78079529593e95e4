#include "sites/ArchiveBytes.h"
#include "sites/FtpSite.h"
#include "sites/SiteList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

using ::testing::ElementsAreArray;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes result;
    for (const Bytes& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

Bytes Ascii(std::string_view str) {
    return Bytes(str.begin(), str.end());
}

CFtpSite MakeSite(std::string strName, std::string strHost, std::string strUser, std::string strPassword,
                  std::string strFolder, int nPort, bool bPassive) {
    CFtpSite site;
    site.m_strName = std::move(strName);
    site.m_strHost = std::move(strHost);
    site.m_strUser = std::move(strUser);
    site.m_strPassword = std::move(strPassword);
    site.m_strFolder = std::move(strFolder);
    site.m_nPort = nPort;
    site.m_bPassive = bPassive;
    return site;
}

// A site that is never the result of a read: a failed read must leave it in place.
std::vector<CFtpSite> Sentinel() {
    return {MakeSite("sentinel", "sentinel.invalid", "u", "p", "/s", 1234, true)};
}

// The 27-byte value of one anonymous site.
const Bytes kAnonymousSiteValue = Concat({{0x01, 0x00},
                                          {0x01, 'a'},
                                          {0x01, 'h'},
                                          Concat({{0x09}, Ascii("anonymous")}),
                                          {0x00},
                                          {0x01, '/'},
                                          {0x15, 0x00, 0x00, 0x00},
                                          {0x01, 0x00, 0x00, 0x00}});

struct SFormatExample {
    const char* pszName;
    std::vector<CFtpSite> arrSites;
    Bytes value;
};

std::vector<SFormatExample> FormatExamples() {
    return {
        {"OneAnonymousSite", {MakeSite("a", "h", "anonymous", "", "/", 21, true)}, kAnonymousSiteValue},
        {"EmptyList", {}, {0x00, 0x00}},
        // Every field different, so that a swapped field shows; ports whose four bytes all differ.
        {"FieldOrderAndLittleEndian",
         {MakeSite("n", "hst", "usr", "pw", "", 0x12345678, false),
          MakeSite("\xE7\xAB\x99", "", "", "", "/x", 65535, true)},
         Concat({{0x02, 0x00},
                 {0x01, 'n'},
                 {0x03, 'h', 's', 't'},
                 {0x03, 'u', 's', 'r'},
                 {0x02, 'p', 'w'},
                 {0x00},
                 {0x78, 0x56, 0x34, 0x12},
                 {0x00, 0x00, 0x00, 0x00},
                 {0x03, 0xE7, 0xAB, 0x99},
                 {0x00},
                 {0x00},
                 {0x00},
                 {0x02, '/', 'x'},
                 {0xFF, 0xFF, 0x00, 0x00},
                 {0x01, 0x00, 0x00, 0x00}})},
        {"NameOf255Characters",
         {MakeSite(std::string(255, 'x'), "", "", "", "", 0, false)},
         Concat({{0x01, 0x00}, {0xFF, 0xFF, 0x00}, Bytes(255, 'x'), Bytes(4, 0x00), Bytes(8, 0x00)})},
    };
}

} // namespace

TEST(SiteFormat, ExamplesAreWrittenAndReadByteForByte) {
    for (const SFormatExample& example : FormatExamples()) {
        SCOPED_TRACE(example.pszName);
        EXPECT_THAT(SerializeSites(example.arrSites), ElementsAreArray(example.value));
        std::vector<CFtpSite> arrRead = Sentinel();
        ASSERT_TRUE(DeserializeSites(example.value, arrRead));
        EXPECT_EQ(arrRead, example.arrSites);
    }
}

TEST(SiteFormat, StringPrefixTakesOneThreeOrSevenBytes) {
    struct SCase {
        const char* pszName;
        std::size_t nLength;
        Bytes prefix;
    };
    const SCase cases[] = {
        {"Empty", 0, {0x00}},
        {"One", 1, {0x01}},
        {"LongestOneByte", 254, {0xFE}},
        {"ShortestThreeBytes", 255, {0xFF, 0xFF, 0x00}},
        {"ThreeBytes256", 256, {0xFF, 0x00, 0x01}},
        {"LongestThreeBytes", 65533, {0xFF, 0xFD, 0xFF}},
        // 0xFFFE would announce 2-byte characters, so it already takes the long form.
        {"ShortestSevenBytes", 65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {"SevenBytes65535", 65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {"SevenBytes65536", 65536, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string str(c.nLength, 'q');
        CArchiveWriter writer;
        writer.WriteString(str);
        const Bytes& written = writer.Bytes();
        ASSERT_EQ(written.size(), c.prefix.size() + c.nLength);
        EXPECT_THAT(Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())),
                    ElementsAreArray(c.prefix));

        CArchiveReader reader(written);
        std::string strRead;
        ASSERT_TRUE(reader.ReadString(strRead));
        EXPECT_EQ(strRead, str);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(SiteFormat, CountTakesTwoOrSixBytes) {
    struct SCase {
        const char* pszName;
        std::size_t nCount;
        Bytes bytes;
    };
    const SCase cases[] = {
        {"Zero", 0, {0x00, 0x00}},
        {"One", 1, {0x01, 0x00}},
        {"LongestShort", 65534, {0xFE, 0xFF}},
        {"ShortestLong", 65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {"Long65536", 65536, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
        {"LongAllBytesDiffer", 0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CArchiveWriter writer;
        writer.WriteCount(c.nCount);
        EXPECT_THAT(writer.Bytes(), ElementsAreArray(c.bytes));

        CArchiveReader reader(c.bytes);
        std::size_t nRead = 0;
        ASSERT_TRUE(reader.ReadCount(0, nRead));
        EXPECT_EQ(nRead, c.nCount);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(SiteFormat, ListOf65535SitesUsesTheLongCount) {
    // The smallest sites (13 zero bytes each), so that the list stays small.
    const std::vector<CFtpSite> arrSites(65535, MakeSite("", "", "", "", "", 0, false));
    const Bytes value = SerializeSites(arrSites);
    ASSERT_EQ(value.size(), 6 + 65535 * CFtpSite::kMinSerializedBytes);
    EXPECT_THAT(Bytes(value.begin(), value.begin() + 6),
                ElementsAreArray({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    std::vector<CFtpSite> arrRead;
    ASSERT_TRUE(DeserializeSites(value, arrRead));
    EXPECT_EQ(arrRead, arrSites);
}

// Longer prefixes than needed are valid archive forms; the stored value is read as the format's own
// reader would.
TEST(SiteFormat, LongerPrefixesThanNeededAreRead) {
    const Bytes kSiteTail =
        Concat({{0x00, 0x00, 0x00, 0x00}, {0x15, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}});
    struct SCase {
        const char* pszName;
        Bytes value;
        std::vector<CFtpSite> arrExpected;
    };
    const SCase cases[] = {
        {"NameInThreeByteForm",
         Concat({{0x01, 0x00}, {0xFF, 0x02, 0x00, 'h', 'i'}, kSiteTail}),
         {MakeSite("hi", "", "", "", "", 21, false)}},
        {"NameInSevenByteForm",
         Concat({{0x01, 0x00}, {0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'h', 'i'}, kSiteTail}),
         {MakeSite("hi", "", "", "", "", 21, false)}},
        {"ZeroCountInLongForm", {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<CFtpSite> arrRead = Sentinel();
        ASSERT_TRUE(DeserializeSites(c.value, arrRead));
        EXPECT_EQ(arrRead, c.arrExpected);
    }
}

TEST(SiteFormat, DamagedValuesAreRefusedWhole) {
    const Bytes kEmptySite(CFtpSite::kMinSerializedBytes, 0x00);
    auto WithPassive = [](std::uint8_t b0, std::uint8_t b3) {
        Bytes value = kAnonymousSiteValue;
        value[value.size() - 4] = b0;
        value[value.size() - 1] = b3;
        return value;
    };
    struct SCase {
        const char* pszName;
        Bytes value;
    };
    const SCase cases[] = {
        {"NoBytes", {}},
        {"HalfACount", {0x00}},
        {"CountWithoutItsSite", {0x01, 0x00}},
        {"LongCountCut", {0xFF, 0xFF, 0x01, 0x00}},
        {"OneSiteShort", Concat({{0x03, 0x00}, kEmptySite, kEmptySite})},
        // Counts whose sites could never fit in the bytes that follow: refused before anything is
        // reserved for them (reserving 2^32 sites would throw).
        {"AbsurdShortCount", Concat({{0xFE, 0xFF}, kEmptySite, kEmptySite, kEmptySite})},
        {"AbsurdLongCount", Concat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kEmptySite, kEmptySite})},
        {"StringLongerThanValue",
         Concat({{0x01, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kEmptySite})},
        {"ThreeByteLengthPastEnd", Concat({{0x01, 0x00}, {0xFF, 0x20, 0x00}, kEmptySite})},
        // Read as a plain 2-byte length, 0xFFFE would make this a valid site with a long name.
        {"TwoByteCharacterMarker",
         Concat({{0x01, 0x00}, {0xFF, 0xFE, 0xFF}, Bytes(0xFFFE, 'a'), Bytes(4, 0x00), Bytes(8, 0x00)})},
        {"PassiveTwo", WithPassive(0x02, 0x00)},
        {"PassiveHighByte", WithPassive(0x01, 0x01)},
        {"TrailingZero", Concat({kAnonymousSiteValue, {0x00}})},
        {"TrailingFF", Concat({kAnonymousSiteValue, {0xFF}})},
        {"TrailingWholeSite",
         Concat({kAnonymousSiteValue, Bytes(kAnonymousSiteValue.begin() + 2, kAnonymousSiteValue.end())})},
        {"EmptyListWithTrailingByte", {0x00, 0x00, 0x00}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<CFtpSite> arrRead = Sentinel();
        EXPECT_FALSE(DeserializeSites(c.value, arrRead));
        EXPECT_EQ(arrRead, Sentinel());
    }
}

TEST(SiteFormat, CountAtTheMostTheBytesCanHoldIsRead) {
    // Thirteen zero bytes are one valid site, so this is the largest count the bytes allow.
    const Bytes value = Concat({{0x03, 0x00}, Bytes(3 * CFtpSite::kMinSerializedBytes, 0x00)});
    std::vector<CFtpSite> arrRead;
    ASSERT_TRUE(DeserializeSites(value, arrRead));
    EXPECT_EQ(arrRead, std::vector<CFtpSite>(3, MakeSite("", "", "", "", "", 0, false)));
}

TEST(SiteFormat, EveryTruncationOfAValueIsRefused) {
    // Strings in every prefix form; the long one last, so that cutting the value at each of its
    // bytes stays cheap.
    const std::vector<CFtpSite> arrSites = {
        MakeSite("a", "h", "anonymous", "", "/", 21, true),
        MakeSite(std::string(254, 'n'), std::string(255, 'h'), std::string(256, 'u'), "\xE5\xAF\x86", "", 990,
                 false),
        MakeSite("", "", "", "", std::string(65534, 'f'), 65535, true),
    };
    const Bytes value = SerializeSites(arrSites);
    {
        std::vector<CFtpSite> arrWhole;
        ASSERT_TRUE(DeserializeSites(value, arrWhole));
        ASSERT_EQ(arrWhole, arrSites);
    }
    const std::span<const std::uint8_t> whole(value);
    for (std::size_t nLength = 0; nLength < value.size(); ++nLength) {
        std::vector<CFtpSite> arrRead = Sentinel();
        if (DeserializeSites(whole.first(nLength), arrRead) || arrRead != Sentinel()) {
            ADD_FAILURE() << "a value cut to " << nLength << " of " << value.size() << " bytes was read";
            break;
        }
    }
}

TEST(SiteFormat, RandomListsSurviveARoundTrip) {
    const std::vector<std::string> kPieces = {"a",
                                              "Z",
                                              "/",
                                              " ",
                                              "\xC3\xA9",
                                              "%s",
                                              "\xE7\xAB\x99",
                                              "\xE5\x8F\xB0",
                                              "\xF0\x9F\x98\x80",
                                              std::string(1, '\0')};
    const std::size_t kBoundaryLengths[] = {254, 255, 256, 65533, 65534, 65535, 65536};
    std::mt19937 rng(20240611);
    auto Pick = [&](std::size_t nBelow) {
        return std::uniform_int_distribution<std::size_t>(0, nBelow - 1)(rng);
    };
    // Pieces of UTF-8 up to nLength bytes, then ASCII to reach it exactly.
    auto MakeString = [&]() {
        const std::size_t nLength =
            Pick(25) == 0 ? kBoundaryLengths[Pick(std::size(kBoundaryLengths))] : Pick(40);
        std::string str;
        for (int nTries = 0; nTries < 64 && str.size() < nLength; ++nTries) {
            const std::string& strPiece = kPieces[Pick(kPieces.size())];
            if (str.size() + strPiece.size() <= nLength)
                str += strPiece;
        }
        str.resize(nLength, 'x');
        return str;
    };
    for (int nList = 0; nList < 300; ++nList) {
        std::vector<CFtpSite> arrSites(Pick(7));
        for (CFtpSite& site : arrSites) {
            site.m_strName = MakeString();
            site.m_strHost = MakeString();
            site.m_strUser = MakeString();
            site.m_strPassword = MakeString();
            site.m_strFolder = MakeString();
            site.m_nPort = static_cast<int>(static_cast<std::uint32_t>(rng()));
            site.m_bPassive = Pick(2) == 1;
        }
        const Bytes value = SerializeSites(arrSites);
        std::vector<CFtpSite> arrRead;
        ASSERT_TRUE(DeserializeSites(value, arrRead)) << "list " << nList;
        ASSERT_EQ(arrRead, arrSites) << "list " << nList;
        ASSERT_EQ(SerializeSites(arrRead), value) << "list " << nList;
    }
}
