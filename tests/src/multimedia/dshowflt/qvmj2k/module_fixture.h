// A host thread with the registered QVMJ2K.dll loaded, and a desktop on which nothing blocks.
#pragma once

#include <dshow.h>
#include <gtest/gtest.h>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "tests/src/multimedia/dshowflt/host/desktop.h"

class ModuleFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }

    static ComPtr<IZPMJ2KEncoder> NewEncoder() {
        ComPtr<IZPMJ2KEncoder> encoder;
        EXPECT_EQ(CreateComObject(CLSID_ZPMJ2KEncoder, IID_IMJ2KEncoder, encoder), S_OK);
        return encoder;
    }

    static ULONG RatioOf(const ComPtr<IZPMJ2KEncoder>& encoder) {
        ULONG ratio = 0;
        EXPECT_EQ(encoder->get_CompressionRatio(&ratio), S_OK);
        return ratio;
    }

    // Let go of after each test, so that one which unloads the module can.
    const UniqueModule module_{LoadLibraryA(MODULE_PATH)};
    Desktop desktop_{module_.Get()};
};
