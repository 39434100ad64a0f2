/*
 * Checks the growing text buffer, the file helpers, the message pump and the registry helpers by
 * what they leave behind: text and lengths, files on disk, messages in the queue, values in keys.
 * The registry tests share a fixture, built anew for each test, that sets up a private registry
 * for three roots and then makes a key to work in. They put values there, call a helper and read
 * the result back, so the steps within a test depend on their order.
 */
#include <dshow.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "src/multimedia/dshowflt/common/system/files.h"
#include "src/multimedia/dshowflt/common/system/guids.h"
#include "src/multimedia/dshowflt/common/system/platform.h"
#include "src/multimedia/dshowflt/common/system/registry_lists.h"
#include "src/multimedia/dshowflt/common/system/source_registry.h"
#include "tests/src/multimedia/dshowflt/host/private_registry.h"

namespace {

TEST(Buffer, KeepsOneNulAndGrowsExactly) {
    CBuffer buffer;
    buffer.AppendFormat("%d", 42);
    buffer.AppendChar('x');
    // Three characters and one NUL: the two appends neither keep a NUL each nor reserve spare
    // room.
    EXPECT_EQ(buffer.Capacity(), 4);
    // The euro sign is one wide character but three bytes in UTF-8, which brings the text to 6
    // bytes.
    buffer.AppendWide(L"\u20AC", 1, CP_UTF8);
    // The source is the buffer itself, whose block may move as it grows. The text doubles to 12
    // bytes, and Length counts the NUL too, hence 13.
    buffer.AppendText(buffer);
    EXPECT_STREQ(buffer.Text(), "42x\u20AC42x\u20AC");
    EXPECT_EQ(buffer.Length(), 13);

    UniqueBstr wide;
    EXPECT_EQ(buffer.ToBSTR(wide.Put(), CP_UTF8), S_OK);
    EXPECT_STREQ(wide.Get(), L"42x\u20AC42x\u20AC");
    // Two times four UTF-16 units; SysStringLen leaves out the terminator.
    EXPECT_EQ(SysStringLen(wide.Get()), 8u);
}

TEST(Buffer, KeepsItsContentsWhenItCannotGrow) {
    // This allocator refuses blocks above 3 bytes: "ab" with its NUL just fits, one more character
    // needs 4. Freeing goes through std::free because the blocks come from std::realloc.
    CBaseBuffer buffer(std::free, [](void* block, std::size_t size) {
        return size > 3 ? nullptr : std::realloc(block, size);
    });
    EXPECT_EQ(buffer.Format("ab"), S_OK);
    EXPECT_EQ(buffer.AppendChar('c'), E_OUTOFMEMORY);
    EXPECT_EQ(buffer.Format("long"), E_OUTOFMEMORY);
    // Adding INT_MAX to the 3 bytes in use overflows an int, which is reported as a bad argument
    // and not as a lack of memory.
    EXPECT_EQ(buffer.ReserveMore(INT_MAX), E_INVALIDARG);
    // The length of 3 takes in the NUL, so the comparison covers the terminator as well.
    EXPECT_EQ(std::string(buffer.Text(), buffer.Length()), std::string("ab", 3));
}

TEST(Files, ANewFileReplacesNothing) {
    const std::string name = MakeTimeStampedName("new_", ".bin");
    EXPECT_FALSE(FileExists(name.c_str()));
    EXPECT_EQ(WriteNewFile(name.c_str(), "abc", 3), S_OK);
    EXPECT_EQ(WriteNewFile(name.c_str(), "x", 1), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    // Still the size of "abc": the refused write did not truncate the file.
    EXPECT_EQ(std::filesystem::file_size(name), 3u);
    std::filesystem::remove(name);
    // A directory counts as existing too.
    EXPECT_TRUE(FileExistsW(L"."));
    // The long prefix is cut so that the name and its NUL fit into MAX_PATH characters.
    EXPECT_EQ(lstrlenA(MakeTimeStampedName(std::string(300, 'p').c_str(), "")), MAX_PATH - 1);
}

TEST(Platform, PumpsPrivateMessagesOnly) {
    // The foreign message stands between two private ones, so the pump has to reach past it and
    // leave it queued. With no window given, the messages go to this thread's own queue.
    for (UINT message : {kPrivateMessage, UINT{WM_APP}, kPrivateMessage}) {
        PostMessageW(nullptr, message, 0, 0);
    }
    PumpPrivateMessages();
    std::vector<UINT> left;
    for (MSG next; PeekMessageW(&next, nullptr, 0, 0, PM_REMOVE);) left.push_back(next.message);
    EXPECT_EQ(left, std::vector<UINT>{WM_APP});
}

class Registry : public testing::Test {
protected:
    static UniqueKey Make(HKEY root, const std::string& path) {
        UniqueKey key;
        EXPECT_EQ(CreateKey(root, path.c_str(), KEY_ALL_ACCESS, key), S_OK);
        return key;
    }
    // A missing key and a missing value both read as "none", which lets the tests compare whole
    // lists as text.
    static std::string Text(HKEY root, const std::string& path, const char* name) {
        UniqueKey key;
        RegistryValue value;
        const bool found = SUCCEEDED(OpenKey(root, path.c_str(), KEY_READ, key)) &&
                           SUCCEEDED(value.Read(key.Get(), name));
        return found ? value.Text() : "none";
    }

    // Declared ahead of key_, so these are built before it and destroyed after it: the key is made
    // and closed while they are in place.
    PrivateRegistry user_{HKEY_CURRENT_USER}, machine_{HKEY_LOCAL_MACHINE},
        classes_{HKEY_CLASSES_ROOT};
    const UniqueKey key_ = Make(HKEY_CURRENT_USER, "Key");
};

TEST_F(Registry, ReadsValuesOfTheRightSizeAndMigratesThem) {
    EXPECT_TRUE(RegWriteDouble(HKEY_CURRENT_USER, "Key", "Rate", 2.5));
    EXPECT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "Key", "Old", 5));
    EXPECT_EQ(RegReadDouble(HKEY_CURRENT_USER, "Key", "Rate", 0), 2.5);
    // Rate holds the 8 bytes of a double and Old the 4 of a DWORD. Read as the other type, each
    // gives the default of 9.
    EXPECT_EQ(RegQueryDword(key_.Get(), "Rate", 9), 9u);
    EXPECT_EQ(RegQueryDouble(key_.Get(), "Old", 9), 9);

    // The value moves: New now holds the 5, and Old is gone, so reading it gives its default of 0.
    EXPECT_EQ(ReadMigratedDword(key_.Get(), "Old", "New", HKEY_CURRENT_USER, "Key", 0), 5u);
    EXPECT_EQ(RegQueryDword(key_.Get(), "New", 0), 5u);
    EXPECT_EQ(RegQueryDword(key_.Get(), "Old", 0), 0u);
}

TEST_F(Registry, DeletesATreeButNeverTheKeyAbove) {
    // One call makes the whole chain of keys. The Chinese name may not fit the ANSI code page, yet
    // deletion has to get past it.
    RegWriteStringW(key_.Get(), L"Tree\\a\\\u4E2D\\c", nullptr, L"");
    Make(key_.Get(), "Tree\\b");
    // Names that are empty or end in a backslash could stand for the key above or for an empty
    // last part, so they are refused before anything is deleted.
    for (const char* name : {"", "\\", "Tree\\", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(DeleteRegistryTree(key_.Get(), name), E_INVALIDARG);
    }
    // The plain deletion fails on a key that has subkeys, and the tree is still there for the next
    // call.
    EXPECT_TRUE(FAILED(DeleteRegistryKey(key_.Get(), "Tree")));
    // The tree was made under the user's root only; its absence from the other hive is no failure.
    EXPECT_EQ(DeleteKeyTreeInBothHives("Key\\Tree"), S_OK);
    EXPECT_EQ(DeleteRegistryTree(key_.Get(), "Tree"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(Registry, NumberedListsHaveNoRepeatsOrGaps) {
    const auto list = [this] {
        std::string all;
        for (const char* name : {"0", "1", "2", "3"}) all += Text(key_.Get(), "", name) + " ";
        return all;
    };
    // The second "red" is dropped as a repeat, but "redder" is kept: entries are compared whole.
    for (const char* text : {"red", "green", "red", "redder"}) AddNumberedValue(key_.Get(), text);
    EXPECT_EQ(list(), "red green redder none ");
    // Removing number 1 moves "redder" down from 2 to 1, so "blue" then takes 2.
    EXPECT_EQ(RemoveNumberedValue(key_.Get(), "green"), S_OK);
    AddNumberedValue(key_.Get(), "blue");
    EXPECT_EQ(list(), "red redder blue none ");
    const char* const texts[] = {"redd"};
    // The match works both ways here: "redder" contains "redd", and "red" is contained in it.
    // Unlike RemoveNumberedValue, this call does not renumber, and "blue" stays at 2.
    EXPECT_EQ(RemoveValuesContaining(key_.Get(), texts, 1), S_OK);
    EXPECT_EQ(list(), "none none blue none ");
}

TEST_F(Registry, AMediaTypeSourceGoesWithItsLastUser) {
    UniqueKey key;
    // Registering the same pair of types again raises the count of the one key instead of making
    // another.
    for (DWORD users : {1, 2}) {
        ASSERT_EQ(RegisterMediaTypeSource(MEDIATYPE_Stream, MEDIASUBTYPE_Avi, CLSID_AsyncReader,
                                          key.Put()),
                  S_OK);
        EXPECT_EQ(RegQueryDword(key.Get(), "Usage Count", 0), users);
    }
    EXPECT_EQ(Text(key.Get(), "", "Source Filter"), "{E436EBB5-524F-11CE-9F53-0020AF0BA770}");
    // The count is 2 by now: the first call only lowers it, the second removes the key.
    for (bool remains : {true, false}) {
        EXPECT_EQ(UnregisterMediaTypeSource(MEDIATYPE_Stream, MEDIASUBTYPE_Avi), S_OK);
        EXPECT_EQ(SUCCEEDED(OpenMediaTypeKey(MEDIATYPE_Stream, MEDIASUBTYPE_Avi, key.Put())),
                  remains);
    }
}

TEST_F(Registry, AnExtensionIsListedOnceAndReplacesNoOther) {
    const std::string lists = R"(SOFTWARE\Microsoft\MediaPlayer\Player\Extensions\)";
    const UniqueKey types = Make(HKEY_LOCAL_MACHINE, lists + "Types");
    const UniqueKey descriptions = Make(HKEY_LOCAL_MACHINE, lists + "Descriptions");
    // The next free number is 11. Compared as text, "9" would come after "10", and the new entry
    // would overwrite "*.ten".
    SetTextValue(types.Get(), "10", "*.ten");
    SetTextValue(types.Get(), "9", "*.nine");
    const FileExtensionEntry entry = {"Clips", "@clips", "*.clip", ".clip"};
    // The second copy must find the first in the list, so no number 12 appears below.
    const FileExtensionEntry twice[] = {entry, entry};
    EXPECT_EQ(
        RegisterFileExtensions(twice, 2, MEDIATYPE_Stream, MEDIASUBTYPE_Avi, CLSID_AsyncReader),
        S_OK);

    EXPECT_EQ(Text(types.Get(), "", "10"), "*.ten");
    EXPECT_EQ(Text(types.Get(), "", "11"), "*.clip");
    EXPECT_EQ(Text(types.Get(), "", "12"), "none");
    // The description has the same number as its type, which is what ties the two lists together.
    EXPECT_EQ(Text(descriptions.Get(), "", "11"), "Clips");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, R"(Media Type\Extensions\.clip)", "Subtype"),
              GuidText(MEDIASUBTYPE_Avi).Narrow);
}

TEST_F(Registry, RecognisesAServer) {
    BOOL server = TRUE;
    // Nothing has been written under the private machine root yet, and a missing value is a
    // failure, not an answer of "no server".
    EXPECT_TRUE(FAILED(IsServerInstallation(&server)));
    const UniqueKey version =
        Make(HKEY_LOCAL_MACHINE, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)");
    SetTextValue(version.Get(), "InstallationType", "Server");
    EXPECT_EQ(IsServerInstallation(&server), S_OK);
    EXPECT_TRUE(server);
}

}  // namespace
