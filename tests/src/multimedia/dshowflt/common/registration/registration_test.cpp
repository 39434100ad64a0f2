// The steps that QVMJ2K.dll does not take itself, and the failures that it cannot be made to meet.
#include <gtest/gtest.h>

#include "src/multimedia/dshowflt/common/registration/categories.h"
#include "src/multimedia/dshowflt/common/registration/class_keys.h"
#include "src/multimedia/dshowflt/common/registration/type_library.h"
#include "src/multimedia/dshowflt/common/system/registry.h"
#include "tests/src/multimedia/dshowflt/host/desktop.h"
#include "tests/src/multimedia/dshowflt/host/registered_filters.h"

namespace {

constexpr CLSID kTestClass{0x12345678, 0x1111, 0x2222, {3, 3, 4, 4, 4, 4, 4, 4}};
constexpr wchar_t kTestName[] = L"Registration test filter";

// Gives the tables below readable ids: the braced text is the form that CLSIDFromString takes.
CLSID ParseClassId(const wchar_t* text) {
    CLSID id{};
    CLSIDFromString(text, &id);
    return id;
}

// Runs the same steps on the capture and the processor functions, which take the same flags but
// list the filter in different categories. The steps build on each other: what one registers, a
// later one finds.
TEST(RegistrationSteps, FlagsSelectTheFamilysCategories) {
    const struct {
        HRESULT (*Register)(DWORD), (*Unregister)(DWORD);
        const wchar_t *Audio, *Video;
    } pairs[] = {
        {RegisterInCaptureCategories, UnregisterFromCaptureCategories,
         L"{7F3A9EB1-B26E-4E18-9D5A-6B0C8E2F4A71}", L"{7F3A9EB2-B26E-4E18-9D5A-6B0C8E2F4A71}"},
        {RegisterInProcessorCategories, UnregisterFromProcessorCategories,
         L"{3D81C5A4-6E2F-4B90-8C17-52F0A9D3E6B1}", L"{3D81C5A5-6E2F-4B90-8C17-52F0A9D3E6B1}"},
    };
    const ComScope com;
    for (const auto& pair : pairs) {
        // Reads the categories back into the flags that Register takes, so that what is listed
        // compares directly with what was asked for.
        const auto listed = [&] {
            DWORD flags = 0;
            if (FindInCategory(ParseClassId(pair.Audio), kTestName)) flags |= kAudioCategory;
            if (FindInCategory(ParseClassId(pair.Video), kTestName)) flags |= kVideoCategory;
            return flags;
        };
        // A marker among the settings: reading 1 later means that unregistering left it alone,
        // reading the default 0 means that it went.
        RegWriteDword(HKEY_CURRENT_USER, kSettingsKey, "Kept", 1);
        EXPECT_EQ(pair.Register(kVideoCategory), S_OK);
        EXPECT_EQ(pair.Unregister(0), S_OK);
        EXPECT_EQ(listed(), kVideoCategory);
        EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kSettingsKey, "Kept", 0), 1u);

        // Video is still listed from the step above, so this also registers over an existing
        // entry.
        EXPECT_EQ(pair.Register(kAudioCategory | kVideoCategory), S_OK);
        // Taking away one category is enough to clear the marker, though audio stays listed.
        EXPECT_EQ(pair.Unregister(kVideoCategory), S_OK);
        EXPECT_EQ(listed(), kAudioCategory);
        EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kSettingsKey, "Kept", 0), 0u);
        EXPECT_EQ(pair.Unregister(kAudioCategory), S_OK);
        EXPECT_EQ(listed(), 0u);
    }
}

TEST(RegistrationSteps, ClassKeyNamesItsClass) {
    const char kKey[] = "Registration.Test.1";
    ASSERT_EQ(RegisterClassKey(kKey, kTestClass), ERROR_SUCCESS);
    char description[MAX_PATH];
    // In bytes: the size of the buffer going in, the size of the text with its NUL coming out.
    LONG size = sizeof description;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, kKey, description, &size), ERROR_SUCCESS);
    EXPECT_STREQ(description, "Registration Class");
    CLSID found{};
    // COM finds the class through the ProgID's CLSID subkey, so this fails if only the description
    // was written.
    EXPECT_EQ(CLSIDFromProgID(L"Registration.Test.1", &found), S_OK);
    EXPECT_EQ(found, kTestClass);

    EXPECT_EQ(DeleteClassKey(kKey), S_OK);
    // A second deletion reports the missing key instead of passing over it.
    EXPECT_EQ(DeleteClassKey(kKey), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // To the registry functions an empty subkey name means the root itself.
    EXPECT_NE(RegisterClassKey("", kTestClass), ERROR_SUCCESS);
}

TEST(RegistrationSteps, MissingTypeLibraryIsShownOnlyOnRequest) {
    Desktop desktop(GetModuleHandleA(nullptr));
    // Both calls fail, but only the second passes TRUE, so exactly one box is expected below.
    EXPECT_HRESULT_FAILED(RegisterModuleTypeLibrary(nullptr, FALSE));
    EXPECT_HRESULT_FAILED(Z_RegisterTypeLibrary(L"none.tlb", TRUE));
    EXPECT_EQ(desktop.Shown(), Texts{"box Error: Failed  to register type library: none.tlb"});
}

}  // namespace

// The DirectShow base classes take their list of filters from these two names, which the program
// has to define. The count must match the entries of the array. The null is the function that
// would create the filter.
const CFactoryTemplate g_Templates[] = {{kTestName, &kTestClass, nullptr}};
const int g_cTemplates = 1;
