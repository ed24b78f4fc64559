#include "File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

class FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tarvik-file-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    std::string Read(const std::string& path) const
    {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(path, bytes));
        return bytes;
    }

    // Names in the folder, so a test can see that no temporary file was left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

TEST_F(FileTest, CommitReplacesTheTargetAndKeepsItsMode)
{
    std::string target = Path("outline.otl");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    {
        CAtomicFile file(target);
        file.Write("new ");
        file.Write(std::string_view("contents"));
        EXPECT_EQ(Read(target), "old");  // nothing visible before Commit
        file.Commit();
        EXPECT_THROW(file.Write("more"), CFileException);
    }
    EXPECT_EQ(Read(target), "new contents");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"outline.otl"});

    std::string fresh = Path("fresh.xml");
    ASSERT_TRUE(WriteFileAtomically(fresh, ""));
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileTest, AbandonedWriteLeavesTheOldFile)
{
    std::string target = Path("outline.otl");
    ASSERT_TRUE(WriteFileAtomically(target, "old bytes\r\n"));
    {
        CAtomicFile file(target);
        file.Write("half a file");
    }  // no Commit
    EXPECT_EQ(Read(target), "old bytes\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"outline.otl"});
}

TEST_F(FileTest, FailedRenameThrowsAndLeavesTheTarget)
{
    // The target is a folder with something in it, so the rename over it must fail.
    std::string target = Path("target");
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileAtomically(target + "/inside", "kept"));
    CAtomicFile file(target);
    file.Write("data");
    EXPECT_THROW(file.Commit(), CFileException);
    EXPECT_EQ(Read(target + "/inside"), "kept");
    EXPECT_EQ(Entries(), std::vector<std::string>{"target"});
    EXPECT_THROW(file.Commit(), CFileException);

    std::string error;
    EXPECT_FALSE(WriteFileAtomically(target, "data", &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
}

TEST_F(FileTest, FailedWriteThrowsAndLeavesTheOldFileByteIdentical)
{
    std::string target = Path("outline.otl");
    std::string old(3000, 'o');
    ASSERT_TRUE(WriteFileAtomically(target, old));

    // A file size limit makes the writes fail the way a full disk does.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool threw = false;
    try {
        CAtomicFile file(target);
        std::string chunk(512, 'n');
        for (int i = 0; i < 64; ++i)
            file.Write(chunk);
        file.Commit();
    } catch (const CFileException&) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"outline.otl"});
}

TEST_F(FileTest, CannotCreateInAMissingFolder)
{
    EXPECT_THROW(CAtomicFile(Path("missing/outline.otl")), CFileException);
    std::string bytes, error;
    EXPECT_FALSE(ReadFileBytes(Path("missing.otl"), bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadFileBytes(folder, bytes, &error));
}

TEST(TextSink, WritesCrLfLineEnds)
{
    CMemFile mem;
    CTextSink sink(mem);
    sink.Write("a\nb\r\nc\r");
    sink.Write("\nd\n");
    sink.WriteLine("e");
    sink.WriteLine();
    EXPECT_EQ(mem.GetData(), "a\r\nb\r\nc\r\nd\r\ne\r\n\r\n");
}

}  // namespace
