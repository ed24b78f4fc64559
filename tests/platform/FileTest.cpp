/*
 * Runs the file functions against the real file system: saving through a temporary file that takes
 * the target's place at Commit, following links, comparing paths, moving files aside and writing
 * CR LF text. A typical test writes an old version, saves over it, then looks at the bytes, the
 * mode and the folder's entries, where a forgotten temporary file would show. Failure tests expect
 * CFileException or false, with the old contents still in place. The umask, the file size limit
 * and the signal handler belong to the whole process and are changed only around the writes that
 * need them.
 */
#include "File.h"
#include "support/FileModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Gives each test an empty folder of its own, so that tests can run side by side and Entries can
// be compared with an exact list.
class FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp puts the name it chose over the six X characters.
        char pattern[] = "/tmp/tarvik-file-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    // remove_all deletes a symbolic link itself and does not follow it, which matters for tests
    // that link back to this folder.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Joins without normalizing, so a name such as "sub/../plan.otl" reaches the tested function
    // exactly as spelled.
    std::string Path(const std::string& name) const { return folder + "/" + name; }

    std::string Read(const std::string& path) const
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(path, bytes));
        return bytes;
    }

    // Names in the folder, so a test can see that no temporary file was left behind.
    std::vector<std::string> Entries() const
    {
        // Covers this one level only, but includes names that begin with a dot.
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        // The iterator's order is unspecified; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

TEST_F(FileTest, CommitReplacesTheTargetAndKeepsItsMode)
{
    std::string target = Path("outline.otl");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    // A mode that a new file would not get under the common umask 022, so a replacement that lost
    // the old mode would show.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    {
        CAtomicFile file(target);
        file.Write("new ");
        file.Write(std::string_view("contents"));
        EXPECT_EQ(Read(target), "old");  // nothing visible before Commit
        file.Commit();
        // Commit ends the file's life for writing; a later Write must throw instead of being
        // dropped.
        EXPECT_THROW(file.Write("more"), CFileException);
    }
    EXPECT_EQ(Read(target), "new contents");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"outline.otl"});

}

TEST_F(FileTest, NewFilesGetTheUsualModeRewrittenOnesKeepTheirsAndPrivateOnesStayPrivate)
{
    // One save: the umask in force, the mode of the file already there, the mode asked for and the
    // mode the result must have.
    struct Case {
        mode_t umask;
        int oldMode;  // -1: no file yet
        CAtomicFile::Mode mode;
        int expected;
    };
    // A new file gets 0666 without the umask's bits: 022 leaves 0644 and 077 leaves 0600. A
    // rewritten file keeps its mode whatever the umask, so 0664 survives 077. The private mode
    // wins over both, taking an existing 0644 down to 0600.
    const Case cases[] = {
        {022, -1, CAtomicFile::Mode::usual, 0644},    {077, -1, CAtomicFile::Mode::usual, 0600},
        {022, 0640, CAtomicFile::Mode::usual, 0640},  {077, 0664, CAtomicFile::Mode::usual, 0664},
        {022, 0600, CAtomicFile::Mode::usual, 0600},  {022, -1, CAtomicFile::Mode::private_, 0600},
        {022, 0644, CAtomicFile::Mode::private_, 0600},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << " old " << c.oldMode << std::dec
                                        << " private " << (c.mode == CAtomicFile::Mode::private_));
        // A fresh name for each row, so no row inherits the file or mode of an earlier one.
        const std::string target = Path("file" + std::to_string(n++));
        if (c.oldMode >= 0) {
            ASSERT_TRUE(WriteFileAtomically(target, "old"));
            // chmod is not subject to the umask, so the old file has exactly the mode of the row.
            ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        // Set only after the old file is ready, so that it bears on nothing but the save under
        // test.
        CUmaskScope mask(c.umask);
        ASSERT_TRUE(WriteFileAtomically(target, "new", nullptr, c.mode));
        EXPECT_EQ(ModeOf(target), c.expected);
        EXPECT_EQ(Read(target), "new");
    }
}

TEST_F(FileTest, RewrittenFileKeepsItsGroupWherePermitted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another group needs the superuser here";
    const std::string target = Path("shared.otl");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    const gid_t group = 65534;
    // An owner of -1 leaves the owner as it is and changes just the group.
    ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), group), 0);
    // The mode comes after the group, because chown may clear the set-group-ID bit that 02660
    // includes.
    ASSERT_EQ(::chmod(target.c_str(), 02660), 0);
    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    // The mask 07777 takes in the set-ID bits, which 0777 would hide.
    EXPECT_EQ(st.st_mode & 07777, 02660u);
}

TEST_F(FileTest, ReadOnlyTargetIsRefusedAndKept)
{
    const std::string target = Path("kept.otl");
    ASSERT_TRUE(WriteFileAtomically(target, "precious"));
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    std::string error;
    // A rename needs write permission on the folder only and would replace a 0444 file without
    // complaint, so the save has to refuse by itself. The message must give both the path and the
    // system's reason.
    EXPECT_FALSE(WriteFileAtomically(target, "replacement", &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EACCES)), std::string::npos) << error;
    EXPECT_EQ(Read(target), "precious");
    EXPECT_EQ(ModeOf(target), 0444);
    EXPECT_EQ(Entries(), std::vector<std::string>{"kept.otl"});
}

TEST_F(FileTest, SavingThroughASymbolicLinkReplacesTheLinkedFileAndKeepsTheLink)
{
    ASSERT_EQ(mkdir(Path("real").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("links").c_str(), 0700), 0);
    const std::string real = Path("real/outline.otl");
    ASSERT_TRUE(WriteFileAtomically(real, "old"));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // A relative link to a relative link, and an absolute one.
    ASSERT_EQ(symlink("../real/outline.otl", Path("links/first.otl").c_str()), 0);
    ASSERT_EQ(symlink("first.otl", Path("links/second.otl").c_str()), 0);
    ASSERT_EQ(symlink(real.c_str(), Path("absolute.otl").c_str()), 0);

    // The text written names the link, so the second round cannot pass on what the first one left
    // behind.
    for (const char* link : {"links/second.otl", "absolute.otl"}) {
        SCOPED_TRACE(link);
        {
            CAtomicFile file(Path(link));
            // A relative link is resolved from the folder it lies in and the result is not
            // normalized: links/second.otl leads to links/first.otl, and that to
            // links/../real/outline.otl.
            EXPECT_EQ(file.GetRealPath(), std::string(link) == "absolute.otl" ? real : Path("links/../real/outline.otl"));
            file.Write(std::string("through ") + link);
            file.Commit();
        }
        EXPECT_EQ(Read(real), std::string("through ") + link);
        EXPECT_EQ(Read(Path(link)), std::string("through ") + link);
        // On Linux a link's own mode reads as 0777. Had the save put a regular file in its place,
        // the 0640 of the old file would be seen here.
        EXPECT_EQ(ModeOf(Path(link)) & 0777, 0777);  // still a link
        EXPECT_EQ(ModeOf(real), 0640);
    }
    // Entries lists the top folder only, so the linked file's folder is searched separately for
    // leftovers.
    std::vector<std::string> inReal;
    for (auto& e : std::filesystem::directory_iterator(Path("real")))
        inReal.push_back(e.path().filename().string());
    EXPECT_EQ(inReal, std::vector<std::string>{"outline.otl"});

    // A link to a file not made yet makes it; a loop is an error.
    ASSERT_EQ(symlink("real/later.otl", Path("later.otl").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(Path("later.otl"), "made"));
    EXPECT_EQ(Read(Path("real/later.otl")), "made");
    // A link to itself can never be resolved; the save must give up with ELOOP rather than follow
    // it for ever.
    ASSERT_EQ(symlink("loop.otl", Path("loop.otl").c_str()), 0);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(Path("loop.otl"), "x", &error));
    EXPECT_NE(error.find(std::strerror(ELOOP)), std::string::npos) << error;
}

TEST_F(FileTest, TemporaryFileOfAKilledSaveIsRemovedByTheNextSave)
{
    const std::string target = Path("outline.otl");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    // The save dies midway, as under kill -9: no destructor, no clean-up.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Held by a bare pointer and never deleted, so that nothing removes the temporary file.
        auto* file = new CAtomicFile(target);
        file->Write(std::string(100000, 'x'));
        // _exit skips destructors and exit handlers, and keeps the child from running on into the
        // rest of the test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, as an uncaught exception would; the leftover would then
    // not be the one meant.
    ASSERT_TRUE(WIFEXITED(status));
    // The target and the leftover. Without this check the test could pass with nothing to clean
    // up.
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Read(target), "old");

    // A save in progress is left alone while the next one removes the leftover.
    CAtomicFile inProgress(target);
    inProgress.Write("first");
    ASSERT_TRUE(WriteFileAtomically(target, "second"));
    EXPECT_EQ(Entries().size(), 2u);  // the target and the save in progress
    // The save begun first is committed last, so its contents replace "second".
    inProgress.Commit();
    EXPECT_EQ(Read(target), "first");
    EXPECT_EQ(Entries(), std::vector<std::string>{"outline.otl"});
    // The result counts the files removed; after the commit there is nothing stale.
    EXPECT_EQ(RemoveStaleTemporaryFiles(target), 0);
}

TEST_F(FileTest, TheLongestFileNamesCanBeSaved)
{
    // 251 and 4 make 255 bytes, the longest name that common Linux file systems allow. A temporary
    // name formed by adding to the target's name would be too long.
    const std::string target = Path(std::string(251, 'n') + ".otl");
    ASSERT_TRUE(WriteFileAtomically(target, "first"));
    // Saves again, this time with a file of that name to replace.
    ASSERT_TRUE(WriteFileAtomically(target, "second"));
    EXPECT_EQ(Read(target), "second");
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(FileTest, MoveFileAsideNeverOverwrites)
{
    const std::string path = Path("settings.xml");
    ASSERT_TRUE(WriteFileAtomically(path, "first damage"));
    // The first copy gets no number and the next one starts at 2. The new path is returned, or an
    // empty string when there was nothing to move.
    EXPECT_EQ(MoveFileAside(path), path + ".damaged");
    ASSERT_TRUE(WriteFileAtomically(path, "second damage"));
    EXPECT_EQ(MoveFileAside(path), path + ".damaged-2");
    EXPECT_EQ(Read(path + ".damaged"), "first damage");
    EXPECT_EQ(Read(path + ".damaged-2"), "second damage");
    EXPECT_EQ(MoveFileAside(path), "");  // nothing there any more
    EXPECT_EQ(Entries(), (std::vector<std::string>{"settings.xml.damaged", "settings.xml.damaged-2"}));
}

TEST_F(FileTest, AbandonedWriteLeavesTheOldFile)
{
    std::string target = Path("outline.otl");
    ASSERT_TRUE(WriteFileAtomically(target, "old bytes\r\n"));
    {
        CAtomicFile file(target);
        // Leaving the block without Commit makes the destructor drop the temporary file.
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
    // Opening succeeds even though the target is a folder; the failure shows only at Commit.
    CAtomicFile file(target);
    file.Write("data");
    EXPECT_THROW(file.Commit(), CFileException);
    EXPECT_EQ(Read(target + "/inside"), "kept");
    // Checked while the object still lives: the failed Commit itself has removed the temporary
    // file, not the destructor.
    EXPECT_EQ(Entries(), std::vector<std::string>{"target"});
    // A failed Commit cannot be repeated, as its temporary file is gone.
    EXPECT_THROW(file.Commit(), CFileException);

    std::string error;
    EXPECT_FALSE(WriteFileAtomically(target, "data", &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
}

// Runs the writes under a file size limit, which makes them fail the way a full disk does, and tells
// whether they threw the file error.
bool ThrowsUnderSizeLimit(rlim_t bytes, const std::function<void()>& write)
{
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    // By default SIGXFSZ kills the process; when it is ignored, the write fails with an error
    // instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Only the soft limit goes down. A lowered hard limit could not be raised again without
    // privileges.
    limit.rlim_cur = bytes;
    bool threw = false;
    // If the limit cannot be set, the writes do not run and the result is false, so a caller
    // expecting true fails visibly.
    if (setrlimit(RLIMIT_FSIZE, &limit) == 0) {
        try {
            write();
        } catch (const CFileException&) {
            threw = true;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    // Comes after the limit is restored, so the signal is ignored for as long as the low limit is
    // in force.
    std::signal(SIGXFSZ, previousHandler);
    return threw;
}

TEST_F(FileTest, FailedWriteThrowsAndLeavesTheOldFileByteIdentical)
{
    std::string target = Path("outline.otl");
    std::string old(3000, 'o');
    ASSERT_TRUE(WriteFileAtomically(target, old));

    // 64 chunks of 512 bytes make 32768, far over the limit of 1024. The error may come from a
    // Write or, if the bytes were buffered, from Commit; both count. The file is created inside
    // the lambda, so the exception destroys it and its temporary file before the folder is looked
    // at.
    EXPECT_TRUE(ThrowsUnderSizeLimit(1024, [&] {
        CAtomicFile file(target);
        std::string chunk(512, 'n');
        for (int i = 0; i < 64; ++i)
            file.Write(chunk);
        file.Commit();
    }));
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"outline.otl"});
}

// Pieces of uneven sizes, each telling where it belongs, so that a lost, repeated or misplaced piece
// shows; a file this large is sent on to the disk while it is still being written.
std::string LargeContents()
{
    std::string bytes;
    // Piece 27, for example, is "piece 27", 27 times the letter b and a line end. The size is
    // tested before each piece, so the result ends a little above 9 MiB.
    for (int i = 0; bytes.size() < 9u * 1024 * 1024; ++i)
        bytes += "piece " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 4000), 'a' + i % 26) + "\r\n";
    return bytes;
}

TEST_F(FileTest, LargeFileWrittenInPiecesIsCommittedWhole)
{
    std::string target = Path("outline.otl");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    const std::string bytes = LargeContents();
    {
        CAtomicFile file(target);
        // The sizes run 1, 4, 13, 40, 121 and so on. The remainder plus one keeps them between 1
        // and 700001, so the loop always moves forward, and substr shortens the last piece to what
        // is left.
        for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 700001 + 1)
            file.Write(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(Read(target), "old");
        file.Commit();
    }
    EXPECT_EQ(Read(target), bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"outline.otl"});
}

TEST_F(FileTest, FailedWriteOfALargeFileAfterPartOfItWentToDiskLeavesTheOldFile)
{
    std::string target = Path("outline.otl");
    const std::string old = "old bytes\r\n";
    ASSERT_TRUE(WriteFileAtomically(target, old));
    const std::string bytes = LargeContents();

    // 6 MiB is less than the contents' 9 MiB, so the failure comes when much of the file has
    // already been written.
    EXPECT_TRUE(ThrowsUnderSizeLimit(6 * 1024 * 1024, [&] {
        CAtomicFile file(target);
        for (std::size_t at = 0; at < bytes.size(); at += 65536)
            file.Write(std::string_view(bytes).substr(at, 65536));
        file.Commit();
    }));
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"outline.otl"});
}

TEST_F(FileTest, SameFileUnderAnyNameAndForNamesNothingIsFoundAtYet)
{
    ASSERT_TRUE(WriteFileAtomically(Path("plan.otl"), "x"));
    ASSERT_TRUE(WriteFileAtomically(Path("other.otl"), "y"));
    std::filesystem::create_directory(Path("sub"));
    // Leads back to the test folder itself, so alias/plan.otl and plan.otl are one file.
    std::filesystem::create_directory_symlink(folder, Path("alias"));
    std::filesystem::create_symlink(Path("plan.otl"), Path("link.otl"));
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {Path("plan.otl"), Path("plan.otl"), true},
        {Path("plan.otl"), Path("link.otl"), true},
        {Path("plan.otl"), Path("sub/../plan.otl"), true},
        {Path("plan.otl"), Path("alias/plan.otl"), true},
        {Path("plan.otl"), Path("other.otl"), false},
        {Path("plan.otl"), Path("Plan.otl"), false},
        // Nothing there yet: the same place by another spelling, through a link of a folder.
        {Path("new.otl"), Path("sub/../new.otl"), true},
        {Path("new.otl"), Path("alias/new.otl"), true},
        {Path("new.otl"), Path("sub/new.otl"), false},
        {Path("new.otl"), Path("plan.otl"), false},
        {Path("new.otl"), "", false},
    };
    // Both orders are tried, since sameness must not depend on which path comes first, even when
    // just one of the two exists.
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(IsSameFile(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

// A link and the file it leads to, or two names of one file, are two entries: renaming one onto the other
// replaces an entry, never just changes the letter case of a name.
TEST_F(FileTest, ALinkIsNeverTheCaseSpellingOfItsTarget)
{
    ASSERT_TRUE(WriteFileAtomically(Path("D.otl"), "x"));
    // A second file beside D.otl; this needs a file system that tells upper from lower case.
    ASSERT_TRUE(WriteFileAtomically(Path("d.otl"), "y"));
    std::filesystem::create_symlink("D.otl", Path("Dlink.otl"));
    std::filesystem::create_symlink("D.otl", Path("dlink.otl"));
    ASSERT_EQ(::link(Path("D.otl").c_str(), Path("hard.otl").c_str()), 0);
    ASSERT_EQ(::link(Path("D.otl").c_str(), Path("HARD.otl").c_str()), 0);
    std::filesystem::create_directory_symlink(folder, Path("alias"));
    // No pair here is a mere change of case. Comparing inodes and ignoring case is not enough:
    // hard.otl and HARD.otl pass both tests, yet are two entries, and a rename would have to deal
    // with both.
    const std::pair<std::string, std::string> cases[] = {
        {Path("Dlink.otl"), Path("D.otl")},     // the link onto its target
        {Path("dlink.otl"), Path("D.otl")},
        {Path("Dlink.otl"), Path("dlink.otl")}, // two links to one file
        {Path("D.otl"), Path("d.otl")},         // two files, names differing in case
        {Path("hard.otl"), Path("HARD.otl")},   // two names of one file
        {Path("D.otl"), Path("D.otl")},
        {Path("D.otl"), Path("alias/D.otl")},
        {Path("D.otl"), Path("new.otl")},
    };
    for (const auto& [from, to] : cases) {
        EXPECT_FALSE(IsCaseSpellingOfEntry(from, to)) << from << " -> " << to;
        EXPECT_FALSE(IsCaseSpellingOfEntry(to, from)) << to << " -> " << from;
    }
}

TEST_F(FileTest, FollowingLinksResolvesEachFromItsOwnFolder)
{
    std::filesystem::create_directory(Path("sub"));
    ASSERT_TRUE(WriteFileAtomically(Path("sub/plan.otl"), "x"));
    // Names plan.otl beside the link. Resolved from the top folder it would lead to a file that
    // does not exist.
    std::filesystem::create_symlink("plan.otl", Path("sub/inner.otl"));
    std::filesystem::create_symlink("sub/inner.otl", Path("outer.otl"));
    std::filesystem::create_symlink("gone.otl", Path("dangling.otl"));
    std::filesystem::create_symlink("loop.otl", Path("loop.otl"));
    EXPECT_EQ(FollowLinks(Path("outer.otl")), Path("sub/plan.otl"));
    EXPECT_EQ(FollowLinks(Path("sub/plan.otl")), Path("sub/plan.otl"));
    // A missing target is no error: the result is the place where the file would be made.
    EXPECT_EQ(FollowLinks(Path("dangling.otl")), Path("gone.otl"));
    EXPECT_THROW(FollowLinks(Path("loop.otl")), CFileException);
}

TEST_F(FileTest, CannotCreateInAMissingFolder)
{
    // The constructor itself throws, so a save to an impossible place fails before any data is
    // written.
    EXPECT_THROW(CAtomicFile(Path("missing/outline.otl")), CFileException);
    std::string bytes, error;
    EXPECT_FALSE(ReadFileBytes(Path("missing.otl"), bytes, &error));
    EXPECT_FALSE(error.empty());
    // Linux lets a folder be opened for reading and fails only at the read, so that error has to
    // be reported too.
    EXPECT_FALSE(ReadFileBytes(folder, bytes, &error));
}

TEST(TextSink, WritesCrLfLineEnds)
{
    CMemFile mem;
    CTextSink sink(mem);
    // The CR at the end of this call and the LF that opens the next are one line end, so the sink
    // must remember the CR between calls. A lone LF gains a CR, and a CR LF already there stays as
    // it is.
    sink.Write("a\nb\r\nc\r");
    sink.Write("\nd\n");
    sink.WriteLine("e");
    sink.WriteLine();
    EXPECT_EQ(mem.GetData(), "a\r\nb\r\nc\r\nd\r\ne\r\n\r\n");
}

}  // namespace
