// When the partial copy of an interrupted download may be continued: only for the very server file
// its record names, unchanged, and never from a record that is damaged or of another form.

#include "transfer/PartialDownload.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class PartialDownload : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/bivane-partial-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr) << "mkdtemp: " << std::strerror(errno);
        m_folder = szTemplate;
        m_strLocal = (m_folder / "a b.bin").string();
    }
    void TearDown() override { fs::remove_all(m_folder); }

    static void Write(const std::string& strPath, const std::string& strBytes) {
        std::ofstream(strPath, std::ios::binary | std::ios::trunc) << strBytes;
    }

    fs::path m_folder;
    std::string m_strLocal;
    const SPartialSource m_source{"bob@127.0.0.1:21/pub/a b.bin", 1000, 946684800};
};

} // namespace

TEST_F(PartialDownload, HiddenBesideTheTarget) {
    EXPECT_EQ(PartialPathOf(m_strLocal), (m_folder / ".a b.bin.volmar-part").string());
    EXPECT_EQ(PartialRecordPathOf(m_strLocal), (m_folder / ".a b.bin.volmar-part-source").string());
    EXPECT_EQ(PartialPathOf("x.bin"), ".x.bin.volmar-part");
}

TEST_F(PartialDownload, ResumableOnlyForTheRecordedUnchangedFile) {
    struct SCase {
        const char* pszName;
        SPartialSource now;
        std::size_t nPartialSize;
        bool bResumable;
    };
    const SCase cases[] = {
        {"the same file, unchanged", m_source, 400, true},
        {"another size", {m_source.strSource, 1001, m_source.nTime}, 400, false},
        {"another time", {m_source.strSource, 1000, m_source.nTime + 1}, 400, false},
        {"another server", {"bob@127.0.0.2:21/pub/a b.bin", 1000, m_source.nTime}, 400, false},
        {"another path", {"bob@127.0.0.1:21/pub/c.bin", 1000, m_source.nTime}, 400, false},
        {"an empty partial", m_source, 0, false},
        {"a partial as long as the file", m_source, 1000, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        Write(PartialPathOf(m_strLocal), std::string(c.nPartialSize, 'p'));
        ASSERT_TRUE(WritePartialRecord(m_strLocal, m_source));
        const std::optional<std::uint64_t> nSize = ResumablePartialSize(m_strLocal, c.now);
        EXPECT_EQ(nSize.has_value(), c.bResumable);
        if (nSize) {
            EXPECT_EQ(*nSize, c.nPartialSize);
        }
    }
}

TEST_F(PartialDownload, UnknownTimeIsNeverResumed) {
    const SPartialSource noTime{m_source.strSource, 1000, 0};
    Write(PartialPathOf(m_strLocal), std::string(400, 'p'));
    ASSERT_TRUE(WritePartialRecord(m_strLocal, noTime));
    EXPECT_FALSE(ResumablePartialSize(m_strLocal, noTime).has_value());
}

TEST_F(PartialDownload, DamagedOrMissingRecordIsNotTrusted) {
    const std::string strGood =
        "volmar-part 1\nsize 1000\ntime 946684800\nsource " + m_source.strSource + "\n";
    const struct {
        const char* pszName;
        std::string strRecord;
        bool bWritten;
    } cases[] = {
        {"the record as written", strGood, true},
        {"no record", "", false},
        {"another form", "volmar-part 2\nsize 1000\ntime 946684800\nsource " + m_source.strSource + "\n",
         true},
        {"cut before the source", "volmar-part 1\nsize 1000\ntime 946684800\n", true},
        {"a size that is no number", "volmar-part 1\nsize 10x0\ntime 946684800\nsource " + m_source.strSource,
         true},
    };
    Write(PartialPathOf(m_strLocal), std::string(400, 'p'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        unlink(PartialRecordPathOf(m_strLocal).c_str());
        if (c.bWritten)
            Write(PartialRecordPathOf(m_strLocal), c.strRecord);
        EXPECT_EQ(ResumablePartialSize(m_strLocal, m_source).has_value(), c.strRecord == strGood);
    }
}

TEST_F(PartialDownload, KeptOnlyWhenItHoldsBytes) {
    for (const std::size_t nBytes : {std::size_t{0}, std::size_t{5}}) {
        SCOPED_TRACE(std::to_string(nBytes) + " bytes");
        Write(PartialPathOf(m_strLocal), std::string(nBytes, 'p'));
        ASSERT_TRUE(WritePartialRecord(m_strLocal, m_source));
        KeepPartialIfAny(m_strLocal);
        EXPECT_EQ(fs::exists(PartialPathOf(m_strLocal)), nBytes > 0);
        EXPECT_EQ(fs::exists(PartialRecordPathOf(m_strLocal)), nBytes > 0);
        RemovePartial(m_strLocal);
        EXPECT_FALSE(fs::exists(PartialPathOf(m_strLocal)));
        EXPECT_FALSE(fs::exists(PartialRecordPathOf(m_strLocal)));
    }
}
