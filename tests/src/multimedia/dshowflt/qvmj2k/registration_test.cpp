// These tests change the machine's registration, so they run alone and put it back at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "tests/src/multimedia/dshowflt/host/child_process.h"
#include "tests/src/multimedia/dshowflt/host/registered_filters.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSettingsKey[] = R"(SOFTWARE\Zeph Imaging, Inc.\DShow\Codecs\QVMJ2K)";
constexpr char kFilterList[] = R"(CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance)";
const fs::path kModule = fs::absolute(MODULE_PATH).make_preferred();

// Returns the exit code.
int Regsvr32(const std::string& switches, const fs::path& file) {
    return RunProcess("regsvr32 /s " + switches + " \"" + file.string() + "\"");
}

std::string ClassText(const std::string& subkey, const char* name = nullptr) {
    char text[MAX_PATH] = "";
    DWORD size = sizeof text;
    RegGetValueA(HKEY_CLASSES_ROOT, ("CLSID\\" + subkey).c_str(), name, RRF_RT_REG_SZ, nullptr,
                 text, &size);
    return text;
}

fs::path RegisteredFile() {
    return ClassText("{7F3A9C41-B26E-4E18-9D5A-6B0C8E2F4A71}\\InprocServer32");
}

// The keys that bear one of the module's identifiers or names, wherever registration puts such.
std::vector<std::string> KeysOfTheModule() {
    std::vector<std::string> found;
    for (const std::string parent :
         {"CLSID", "Interface", "TypeLib", R"(Wow6432Node\Interface)", kFilterList,
          R"(CLSID\{33D9A760-90C8-11D0-BD43-00A0C911CE86}\Instance)"}) {
        UniqueKey key;
        RegOpenKeyExA(HKEY_CLASSES_ROOT, parent.c_str(), 0, KEY_READ, key.Put());
        char name[MAX_PATH];
        for (DWORD i = 0; RegEnumKeyA(key.Get(), i, name, MAX_PATH) == ERROR_SUCCESS; ++i) {
            const std::string_view text = CharUpperA(name);
            if (text.starts_with("{7F3A9C") || text.starts_with("{7F3A9E0") ||
                text.starts_with("ZEPH")) {
                found.push_back(parent + "\\" + name);
            }
        }
    }
    return found;
}

// Whether the filter mapper offers the filter for this pair of subtypes.
bool MapperOffers(const wchar_t* name, REFGUID input, REFGUID output) {
    const GUID inputType[] = {MEDIATYPE_Video, input}, outputType[] = {MEDIATYPE_Video, output};
    ComPtr<IFilterMapper2> mapper;
    ComPtr<IEnumMoniker> matches;
    CreateComObject(CLSID_FilterMapper2, IID_IFilterMapper2, mapper);
    mapper->EnumMatchingFilters(matches.Put(), 0, TRUE, MERIT_DO_NOT_USE, TRUE, 1, inputType,
                                nullptr, nullptr, FALSE, TRUE, 1, outputType, nullptr, nullptr);
    return bool(FindByName(matches.Get(), name));
}

DWORD MeritOf(const std::string& classId) {
    DWORD words[200] = {}, size = sizeof words;
    RegGetValueA(HKEY_CLASSES_ROOT, (kFilterList + ("\\" + classId)).c_str(), "FilterData",
                 RRF_RT_REG_BINARY, nullptr, words, &size);
    return words[1];  // It follows the record's version.
}

// A copy of the module in a folder of its own, whose version differs by `step` in its upper half.
fs::path CopyOfModule(const char* folder, int step) {
    std::string image =
        (std::ostringstream() << std::ifstream(kModule, std::ios::binary).rdbuf()).str();
    auto& version = reinterpret_cast<VS_FIXEDFILEINFO&>(image.at(image.rfind("\xBD\x04\xEF\xFE")));
    version.dwFileVersionMS += step;
    version.dwFileVersionLS = step < 0;
    fs::create_directories(folder);
    const fs::path copy = fs::absolute(folder) / "QVMJ2K.dll";
    std::ofstream(copy, std::ios::binary) << image;
    return copy;
}

class Registration : public testing::Test {
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override {
        for (const char* folder : {"newer", "older"}) fs::remove_all(folder);
        EXPECT_EQ(Regsvr32("", kModule), 0);
        CoUninitialize();
    }
};

TEST_F(Registration, MakesTheClassesFiltersAndTypeLibraryKnown) {
    const std::map<char, std::string> names{{'1', "ZEPH MJ2K Encoder (2.0)"},
                                            {'2', "ZEPH MJ2K Decoder (2.0)"},
                                            {'6', "ZEPH J2K Encoder (2.0) Control "},
                                            {'7', "ZEPH J2K Decoder (2.0) Control "}};
    for (const auto& [digit, name] : names) {
        const std::string key = std::string("{7F3A9C4") + digit + "-B26E-4E18-9D5A-6B0C8E2F4A71}";
        EXPECT_EQ(ClassText(key), name);
        EXPECT_EQ(ClassText(key + "\\InprocServer32"), kModule.string());
        EXPECT_EQ(ClassText(key + "\\InprocServer32", "ThreadingModel"), "Both");
    }

    const auto entry = FindInCategory(CLSID_VideoCompressorCategory, kEncoderName);
    ASSERT_TRUE(entry);
    ComPtr<IBaseFilter> encoder;
    EXPECT_EQ(entry->BindToObject(nullptr, nullptr, IID_IBaseFilter, encoder.PutVoid()), S_OK);
    EXPECT_TRUE(QueryAs<IZPMJ2KEncoder>(encoder.Get(), IID_IMJ2KEncoder));

    EXPECT_TRUE(MapperOffers(kEncoderName, MEDIASUBTYPE_ZGRY, MEDIASUBTYPE_ZJ2K));
    EXPECT_TRUE(MapperOffers(kDecoderName, MEDIASUBTYPE_MJP2_ISO, MEDIASUBTYPE_RGB32));
    EXPECT_EQ(MeritOf("{7F3A9C41-B26E-4E18-9D5A-6B0C8E2F4A71}"), 0x200000u);
    EXPECT_EQ(MeritOf("{7F3A9C42-B26E-4E18-9D5A-6B0C8E2F4A71}"), 0x600001u);

    for (const LCID locale : {0x000, 0x409, 0x407}) {
        ComPtr<ITypeLib> library;
        EXPECT_EQ(LoadRegTypeLib(LIBID_ZPMJ2KEncoderLib, 1, 0, locale, library.Put()), S_OK);
    }
}

TEST_F(Registration, UnregisteringRemovesEverythingAndCanBeRepeated) {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);  // Another process is to find this key.
    UniqueKey settings;
    RegCreateKeyA(HKEY_CURRENT_USER, (kSettingsKey + std::string("\\Sub")).c_str(), settings.Put());
    EXPECT_GE(KeysOfTheModule().size(), 9u);

    EXPECT_EQ(Regsvr32("/u", kModule), 0);
    EXPECT_EQ(KeysOfTheModule(), std::vector<std::string>());
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, kSettingsKey, settings.Put()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Regsvr32("/u", kModule), 0);
}

TEST_F(Registration, YieldsOnlyToANewerFileAndRemovesNoOtherFilesEntries) {
    const fs::path older = CopyOfModule("older", -1), newer = CopyOfModule("newer", +1);
    const auto registeredAfter = [](const char* switches, const fs::path& file) {
        EXPECT_EQ(Regsvr32(switches, file), 0);
        return RegisteredFile();
    };
    EXPECT_EQ(registeredAfter("", older), kModule);
    EXPECT_EQ(registeredAfter("", newer), newer);
    EXPECT_EQ(registeredAfter("/u", kModule), newer);
    fs::remove(newer);
    EXPECT_EQ(registeredAfter("", older), older);
    CopyOfModule("older", 0);
    EXPECT_EQ(registeredAfter("", kModule), kModule);
}

}  // namespace
