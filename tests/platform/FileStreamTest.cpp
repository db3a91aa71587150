/*
 * Runs the file and memory streams, the atomic writer and the path helpers, for the most part
 * against real files in a temporary folder made for each test. Data goes in through a stream and
 * is then compared with the file's bytes read separately, so that buffering, seeking and
 * truncation can't hide a wrong result. Failures are provoked as well: a held file, a full device,
 * a missing folder and positions before the start.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FolderContents.h"
#include "TempDir.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"

namespace fs = std::filesystem;

namespace {

// Each byte follows from its offset, so a lost, doubled or moved block shows up unless it is out
// by a multiple of 26.
std::string Pattern(size_t Size, char First = 'a')
{
    std::string Bytes(Size, '\0');
    for (size_t I = 0; I < Size; ++I)
        Bytes[I] = static_cast<char>(First + I % 26);
    return Bytes;
}

// Asks for everything from the current position to the end in one call, then cuts the string to
// the count really read, so a short read shows as missing text.
std::string ReadAll(TStream& Stream)
{
    std::string Bytes(static_cast<size_t>(Stream.GetSize() - Stream.GetPosition()), '\0');
    Bytes.resize(static_cast<size_t>(Stream.Read(Bytes.data(), static_cast<int64_t>(Bytes.size()))));
    return Bytes;
}

} // namespace

TEST(FileStream, SmallAndLargePiecesReadBackAcrossTheBuffer)
{
    TTempDir Dir;
    const fs::path Path = Dir / "data.bin";
    const std::string Expected = Pattern(300000);
    {
        TFileStream Stream(Path, fmCreate);
        size_t Offset = 0;
        // Pieces of 16 bytes, then a piece larger than the buffer, then small again.
        for (; Offset < 100000; Offset += 16)
            ASSERT_EQ(Stream.Write(Expected.data() + Offset, 16), 16);
        // 6250 pieces of 16 bytes end at exactly 100000, so this piece runs to 250000 and leaves
        // 50000 for the last write.
        ASSERT_EQ(Stream.Write(Expected.data() + Offset, 150000), 150000);
        Offset += 150000;
        ASSERT_EQ(Stream.Write(Expected.data() + Offset, static_cast<int64_t>(Expected.size() - Offset)),
                  static_cast<int64_t>(Expected.size() - Offset));
        // Asked before Close, so size and position must include bytes that are still in the
        // buffer.
        EXPECT_EQ(Stream.GetSize(), 300000);
        EXPECT_EQ(Stream.GetPosition(), 300000);
        ASSERT_TRUE(Stream.Close());
    }
    EXPECT_EQ(ReadFileBytes(Path), Expected);

    TFileStream Stream(Path, fmOpenRead);
    std::string Read;
    char Block[16];
    // 4375 blocks end at exactly 70000; the remaining 230000 bytes are then read in one call,
    // which has to join on without a gap or a repeat.
    while (Stream.GetPosition() < 70000) {
        ASSERT_EQ(Stream.Read(Block, 16), 16);
        Read.append(Block, 16);
    }
    Read += ReadAll(Stream);
    EXPECT_EQ(Read, Expected);
    EXPECT_EQ(Stream.Read(Block, 16), 0);
    EXPECT_EQ(Stream.Write(Block, 16), 0); // read only
}

TEST(FileStream, SeeksMixReadsAndWrites)
{
    TTempDir Dir;
    const fs::path Path = Dir.WriteFile("data.bin", Pattern(100));
    TFileStream Stream(Path, fmOpenReadWrite);
    char Bytes[10];
    ASSERT_EQ(Stream.Read(Bytes, 10), 10);
    EXPECT_EQ(std::string(Bytes, 10), Pattern(10));
    Stream.SetPosition(50);
    // The write must land at 50, wherever buffering of the earlier read has left the system's own
    // file position.
    ASSERT_EQ(Stream.Write("XYZ", 3), 3);
    EXPECT_EQ(Stream.GetPosition(), 53);
    Stream.SetPosition(48);
    // The read must see the bytes just written: two old ones from 48, the three new ones, then two
    // old ones from 53.
    ASSERT_EQ(Stream.Read(Bytes, 7), 7);
    EXPECT_EQ(std::string(Bytes, 7), Pattern(100).substr(48, 2) + "XYZ" + Pattern(100).substr(53, 2));
    EXPECT_EQ(Stream.Seek(-10, soEnd), 90);
    // Starting at 90, 20 bytes run past the old end at 100 and grow the file to 110.
    ASSERT_EQ(Stream.Write(Pattern(20, 'A').data(), 20), 20);
    EXPECT_EQ(Stream.GetSize(), 110);
    // The cut takes the capital letters with it and pulls the position back from 110 to the new
    // end.
    Stream.SetSize(60);
    EXPECT_EQ(Stream.GetPosition(), 60);
    EXPECT_THROW(Stream.Seek(-1, soBeginning), EStreamError);
    ASSERT_TRUE(Stream.Close());
    std::string Expected = Pattern(100).substr(0, 60);
    Expected.replace(50, 3, "XYZ");
    EXPECT_EQ(ReadFileBytes(Path), Expected);
}

TEST(FileStream, ExclusiveOpenRefusesASecondHolderAndEmptiesNothing)
{
    TTempDir Dir;
    const fs::path Path = Dir.WriteFile("held.txt", "keep me");
    {
        TFileStream Holder(Path, fmOpenRead);
        EXPECT_THROW(TFileStream(Path, fmOpenRead), EFOpenError);
        // fmCreate empties a file, so the refusal must come before the truncation; the content
        // check after this scope would fail otherwise.
        EXPECT_THROW(TFileStream(Path, fmCreate), EFOpenError);
        // With false as third argument the stream makes no exclusive claim and can open beside the
        // holder.
        EXPECT_NO_THROW(TFileStream(Path, fmOpenRead, false));
    }
    EXPECT_EQ(ReadFileBytes(Path), "keep me");
    EXPECT_NO_THROW(TFileStream(Path, fmOpenRead));
    EXPECT_THROW(TFileStream(Dir / "missing", fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(Dir.Path(), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(Path, fmCreateNew), EFOpenError);
}

TEST(FileStream, WriteErrorsSurfaceAtFlushAndStick)
{
    // Every write to /dev/full fails with "no space left", like a full disk.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TFileStream Stream("/dev/full", fmOpenReadWrite, false, true);
    EXPECT_EQ(Stream.Write("0123456789abcdef", 16), 16); // buffered, not yet known
    EXPECT_FALSE(Stream.Flush());
    EXPECT_TRUE(Stream.Failed());
    // The failed flush stays on record: later writes accept nothing, and Sync and Close report
    // failure too.
    EXPECT_EQ(Stream.Write("x", 1), 0);
    EXPECT_FALSE(Stream.Sync());
    EXPECT_FALSE(Stream.Close());

    TFileStream Large("/dev/full", fmOpenReadWrite, false, true);
    const std::string Big = Pattern(200000);
    // Far more than the 16 bytes above, this can't just wait in the buffer, so the write itself
    // already reports the error.
    EXPECT_EQ(Large.Write(Big.data(), static_cast<int64_t>(Big.size())), 0);
    EXPECT_FALSE(Large.Close());
}

TEST(AtomicFile, CommitReplacesAndAbortKeepsTheEarlierFile)
{
    TTempDir Dir;
    const fs::path Target = Dir.WriteFile("out.vyk", "earlier");
    ::chmod(Target.c_str(), 0640);
    {
        // Unnamed while it is written: a killed process leaves nothing.
        TAtomicFileWriter Writer(Target);
        Writer.Stream().WriteBuffer("abandoned", 9);
        EXPECT_TRUE(Writer.TemporaryPath().empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(ReadFileBytes(Target), "earlier");
    {
        TAtomicFileWriter Writer(Target);
        Writer.Stream().WriteBuffer("aborted", 7);
        Writer.Abort();
    }
    EXPECT_EQ(ReadFileBytes(Target), "earlier");
    {
        TAtomicFileWriter Writer(Target);
        Writer.Stream().WriteBuffer("new", 3);
        EXPECT_TRUE(Writer.Commit());
    }
    EXPECT_EQ(ReadFileBytes(Target), "new");
    // The new file must take over the mode 0640 of the one it replaces, not a default mode.
    EXPECT_EQ(fs::status(Target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        TAtomicFileWriter Writer(Dir / "fresh.vyk");
        // A commit with nothing written is valid and leaves an empty file.
        EXPECT_TRUE(Writer.Commit());
    }
    EXPECT_EQ(ReadFileBytes(Dir / "fresh.vyk"), "");
    EXPECT_EQ(FolderNames(Dir.Path()), (std::vector<std::string>{"fresh.vyk", "out.vyk"}));
}

// Where the file system has no unnamed files, a hidden temporary name beside the target is used; it is
// short enough for a target whose name is at the limit, and gone on every way out.
TEST(AtomicFile, TemporaryNamesFitAndAreCleanedUp)
{
    TTempDir Dir;
    // The second name is 251 + 4 = 255 bytes long, the usual limit, so a temporary name can't
    // simply add its own parts to it.
    for (const std::string& Name : {std::string("out.vyk"), std::string(251, 'n') + ".vyk"}) {
        SCOPED_TRACE(Name.size());
        const fs::path Target = Dir.WriteFile(Name, "earlier");
        {
            TAtomicFileWriter Writer(Target, false);
            Writer.Stream().WriteBuffer("abandoned", 9);
            EXPECT_TRUE(fs::exists(Writer.TemporaryPath()));
            // A rename can't cross file systems, so the temporary has to be in the target's own
            // folder.
            EXPECT_EQ(Writer.TemporaryPath().parent_path(), Dir.Path());
            EXPECT_EQ(Writer.TemporaryPath().filename().string().front(), '.');
        }
        EXPECT_EQ(ReadFileBytes(Target), "earlier");
        {
            TAtomicFileWriter Writer(Target, false);
            Writer.Stream().WriteBuffer("new", 3);
            EXPECT_TRUE(Writer.Commit());
        }
        EXPECT_EQ(ReadFileBytes(Target), "new");
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
        // Removed so that the next round again finds just one entry in the folder.
        fs::remove(Target);
    }
}

TEST(AtomicFile, MissingFolderRaises)
{
    TTempDir Dir;
    EXPECT_THROW(TAtomicFileWriter(Dir / "no" / "such" / "x.vyk"), EFOpenError);
}

TEST(FileSystem, ExistenceIdentityAndPaths)
{
    TTempDir Dir;
    const fs::path File = Dir.WriteFile("ä ö.txt", "x");
    fs::create_symlink(File, Dir / "link");
    fs::create_symlink(Dir / "gone", Dir / "dangling");
    fs::create_hard_link(File, Dir / "hard");

    EXPECT_TRUE(FileExists(File));
    EXPECT_TRUE(FileExists(Dir / "link"));
    EXPECT_FALSE(FileExists(Dir / "dangling"));
    EXPECT_FALSE(FileExists(Dir.Path()));
    EXPECT_TRUE(DirectoryExists(Dir.Path()));
    EXPECT_FALSE(DirectoryExists(File));

    // Identity belongs to the file and not to its path: it follows symbolic links and is shared by
    // hard links, and a dangling link has none.
    EXPECT_EQ(GetFileIdentity(File), GetFileIdentity(Dir / "link"));
    EXPECT_EQ(GetFileIdentity(File), GetFileIdentity(Dir / "hard"));
    EXPECT_NE(GetFileIdentity(File), GetFileIdentity(Dir.Path()));
    EXPECT_FALSE(GetFileIdentity(Dir / "dangling").has_value());
    {
        TFileStream Stream(File, fmOpenRead);
        EXPECT_EQ(Stream.Identity(), *GetFileIdentity(Dir / "hard"));
    }

    EXPECT_EQ(PathFromString(StringFromPath(File)), File);
    // The name is 7 code units long, although the two umlauts make it 9 bytes in UTF-8.
    EXPECT_EQ(StringFromPath(File).substr(StringFromPath(File).size() - 7), u"ä ö.txt");

    EXPECT_TRUE(ForceDirectories(Dir / "a" / "b" / "c"));
    EXPECT_TRUE(DirectoryExists(Dir / "a" / "b" / "c"));
    EXPECT_TRUE(DeleteFile(Dir / "link"));
    EXPECT_TRUE(FileExists(File)); // the link went, not the file
    EXPECT_FALSE(DeleteFile(Dir / "link"));
}

TEST(MemoryStream, GrowsReadsShortAndCuts)
{
    TMemoryStream Stream;
    EXPECT_EQ(Stream.Write("hello", 5), 5);
    // Moving past the end is allowed; the write at 8 then fills the gap from 5 to 7 with zeros and
    // makes the size 9.
    Stream.SetPosition(8);
    EXPECT_EQ(Stream.Write("!", 1), 1);
    EXPECT_EQ(Stream.GetSize(), 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Stream.Memory()), 9), std::string("hello\0\0\0!", 9));
    Stream.SetPosition(3);
    char Bytes[10];
    // Only 9 - 3 = 6 bytes are left, and Read returns that count, whereas ReadBuffer further down
    // throws when it can't get all it asked for.
    EXPECT_EQ(Stream.Read(Bytes, 10), 6);
    Stream.SetSize(2);
    EXPECT_EQ(Stream.GetPosition(), 2);
    EXPECT_EQ(Stream.Read(Bytes, 1), 0);
    EXPECT_THROW(Stream.ReadBuffer(Bytes, 1), EStreamError);
    EXPECT_THROW(Stream.Seek(-3, soEnd), EStreamError);
    // 2 + 99 * 10 = 992 bytes stay within the capacity of 1000, so the memory must not move and
    // the pointer taken here stays valid.
    Stream.SetCapacity(1000);
    const uint8_t* Before = Stream.Memory();
    for (int I = 0; I < 99; ++I)
        Stream.WriteBuffer("0123456789", 10);
    EXPECT_EQ(Stream.Memory(), Before);
}
