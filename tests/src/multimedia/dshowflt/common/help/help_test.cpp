// This program is built with an online help site, which the module by default has not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "src/multimedia/dshowflt/common/help/filter_help.h"
#include "src/multimedia/dshowflt/common/help/help_hook.h"
#include "src/multimedia/dshowflt/common/system/registry.h"
#include "tests/src/multimedia/dshowflt/host/desktop.h"
#include "tests/src/multimedia/dshowflt/host/private_registry.h"

namespace {

namespace fs = std::filesystem;

// The two kinds of name follow different rules. A local name keeps its dot and loses spaces and
// brackets, while an online name turns spaces and dots into hyphens.
TEST(HelpNames, FollowFromTheDisplayName) {
    EXPECT_STREQ(LocalTopicName("ZEPH MJ2K Decoder (2.0)", kFilterHelp).data(),
                 "ZEPHMJ2KDecoder2.0");
    // Characters that Windows forbids in file names go, and so do the parentheses and the hyphen,
    // which it allows.
    EXPECT_STREQ(LocalTopicName(R"(a MF b\/:*?"<>|()-c)", kFilterHelp).data(), "aMFbc");
    // The MF that stands as a word of its own is dropped, but MFT stays. Square brackets come out
    // as parentheses.
    EXPECT_STREQ(OnlinePageName("a MF b [1.0] MFT", kTransformHelp).data(), "a-b-(1-0)-MFT");

    // Twelve bytes hold eleven characters and the terminating null, so the cases below can show
    // where a result is cut.
    char file[12];
    EXPECT_EQ(MakeHelpTopicFile("A (1)", file, TRUE), 0);
    EXPECT_STREQ(file, "A1_UI.htm");
    // A name that doesn't fit is still a success: the eleven characters that fit are kept, and the
    // .htm ending is lost.
    EXPECT_EQ(MakeHelpTopicFile("A very long name", file, FALSE), 0);
    EXPECT_STREQ(file, "Averylongna");
    // 261 characters are one more than MAX_PATH, which has a result of its own, as a null name
    // has.
    EXPECT_EQ(MakeHelpTopicFile(std::string(261, 'x').c_str(), file, FALSE), -1);
    EXPECT_EQ(MakeHelpTopicFile(nullptr, file, FALSE), -2);
    EXPECT_EQ(RemoveCharacter("a b c d e f g h i j k l m", ' ', file), 0);
    EXPECT_STREQ(file, "abcdefghijk");
}

TEST(HelpNames, ListsSplitAtTheirSeparator) {
    // An empty list counts as one empty item, and a separator at the end adds none: "a;;bc;" has
    // three items, of which the second is empty.
    const std::pair<const char*, Texts> cases[] = {
        {"", {""}}, {"a", {"a"}}, {"a;bc", {"a", "bc"}}, {"a;;bc;", {"a", "", "bc"}}};
    for (const auto& [list, items] : cases) {
        int count = 0;
        char item[8];
        EXPECT_EQ(CountListItems(list, ';', &count), 0);
        ASSERT_EQ(count, std::ssize(items)) << list;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(GetListItem(list, i, ';', item), 0);
            EXPECT_EQ(item, items[i]);
        }
        // An index past the end and a negative one give different results, so callers can tell
        // them apart.
        EXPECT_EQ(GetListItem(list, count, ';', item), -2);
        EXPECT_EQ(GetListItem(list, -1, ';', item), -1);
    }
}

class Help : public testing::Test {
protected:
    static void SetHelpPath(const std::string& folders) {
        UniqueKey key;
        CreateKey(HKEY_LOCAL_MACHINE, R"(SOFTWARE\Zeph Imaging, Inc.\DShow\Help)", KEY_WRITE, key);
        ASSERT_HRESULT_SUCCEEDED(SetTextValue(key.Get(), "Path", folders.c_str()));
    }

    PrivateRegistry machine_{HKEY_LOCAL_MACHINE};
    const HMODULE program_ = GetModuleHandleA(nullptr);
    char name_[MAX_PATH] = "My Filter (2.0)";
};

// With the online site available no help file has to exist. The kind of help chooses the folder,
// filters or transforms, and the page name is the same in both.
TEST_F(Help, PrefersTheOnlinePage) {
    Desktop desktop(program_, true);
    EXPECT_EQ(ShowFilterHelp(name_, kFilterHelp), kHelpShown);
    EXPECT_EQ(ShowFilterHelp(name_, kTransformHelp), kHelpShown);
    const std::string site = "open https://help.invalid/help/sdk/v23/multimedia/";
    EXPECT_EQ(desktop.Shown(),
              (Texts{site + "filters/My-Filter-2-0.html", site + "transforms/My-Filter-2-0.html"}));
    EXPECT_EQ(ShowFilterHelp(std::string(261, 'x').data(), kFilterHelp), kHelpNameTooLong);
}

// The files are listed in the order in which the search must find them. Each pass of the second
// loop shows the first one left and removes it, so the next pass has to fall through to the one
// after it.
TEST_F(Help, SearchesTheHelpPathAndThenTheModulesFolder) {
    Desktop desktop(program_);
    char program[MAX_PATH];
    GetModuleFileNameA(program_, program, MAX_PATH);
    const std::string own = fs::path(program).parent_path().string();
    const std::string first = own + "\\help1", second = own + "\\help2";
    const std::string page = "\\Filters\\MyFilter2.0";
    const Texts files{first + "\\zpfilters.chm",  first + page + ".htm", first + page + "_UI.htm",
                      second + "\\zpfilters.chm", own + page + ".htm",   own + page + "_UI.htm"};
    for (const fs::path file : files) {
        fs::create_directories(file.parent_path());
        std::ofstream{file};
    }
    // The pages in the program's own folder exist by now, yet without a Path value the search
    // doesn't get that far.
    EXPECT_EQ(ShowFilterHelp(name_, kFilterHelp), kHelpNoPath);

    // The first entry is far longer than MAX_PATH and must be passed over without ending the
    // search. The last folder ends in a backslash, which must not be doubled in the name that is
    // opened.
    SetHelpPath(std::string(2000, 'x') + ";" + first + ";" + second + "\\;");
    for (const std::string& file : files) {
        EXPECT_EQ(ShowFilterHelp(name_, kFilterHelp), kHelpShown);
        // A .chm file is opened at the topic inside it, and a loose page is opened as it is.
        EXPECT_EQ(desktop.Shown(),
                  Texts{file.ends_with(".chm") ? "topic " + file + "::/Filters/MyFilter2.0.htm"
                                               : "open " + file});
        fs::remove(file);
    }
    // With every file gone, the message names both pages and the .chm file once each, not once for
    // each folder.
    EXPECT_EQ(ShowFilterHelp(name_, kFilterHelp), kHelpNotFound);
    EXPECT_EQ(desktop.Shown(),
              Texts{"box My Filter (2.0): The following help files were not found in the help "
                    "path(s): \n\n- ..." +
                    page + ".htm\n- ..." + page + "_UI.htm\n- ...\\zpfilters.chm\n"});
}

TEST_F(Help, HookAnswersF1AndRespectsWhateverTheFrameKeeps) {
    Desktop desktop(program_);
    // The hook is installed through the child page but works on its parent frame, so the checks
    // below look at the frame's data and procedure.
    const HWND frame = CreateWindowW(L"static", L"", 0, 0, 0, 9, 9, nullptr, nullptr, nullptr, 0);
    const HWND page =
        CreateWindowW(L"static", L"", WS_CHILD, 0, 0, 9, 9, frame, nullptr, nullptr, 0);
    const LONG_PTR procedure = GetWindowLongPtrW(frame, GWLP_WNDPROC);

    // The frame's user data is free in the first round and taken by the host in the second.
    for (const LONG_PTR hostData : {0, 7}) {
        SetWindowLongPtrW(frame, GWLP_USERDATA, hostData);
        // Nothing is installed at this point, so the removal must leave the frame as it is.
        RemoveHelpHook(page);
        EXPECT_EQ(InstallHelpHook(page, "First", kFilterHelp), S_OK);
        // A second installation succeeds without replacing the first, as the box below still names
        // First.
        EXPECT_EQ(InstallHelpHook(page, "Second", kFilterHelp), S_OK);
        // Free user data receives a block that begins with "ZEPH", while a host's own value of 7
        // stays in place.
        const LONG_PTR data = GetWindowLongPtrW(frame, GWLP_USERDATA);
        EXPECT_TRUE(hostData ? data == hostData
                             : !memcmp(reinterpret_cast<void*>(data), "ZEPH", 4));

        EXPECT_TRUE(SendMessageW(frame, WM_HELP, 0, 0));
        EXPECT_EQ(desktop.Shown(), Texts{"box First: Can't find help file."});
        // Messages other than help must reach the original procedure: the frame then holds the
        // nine characters of this text.
        SetWindowTextW(frame, L"passed on");
        EXPECT_EQ(GetWindowTextLengthW(frame), 9);

        // Removal puts back both the user data and the procedure, and the next round relies on
        // that.
        RemoveHelpHook(page);
        EXPECT_EQ(GetWindowLongPtrW(frame, GWLP_USERDATA), hostData);
        EXPECT_EQ(GetWindowLongPtrW(frame, GWLP_WNDPROC), procedure);
    }
    DestroyWindow(frame);
}

}  // namespace
