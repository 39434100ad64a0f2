#include <dshow.h>
#include <gtest/gtest.h>
#include <ocidl.h>

#include <set>
#include <thread>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/baseclasses/server/filter_setup.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "tests/src/multimedia/dshowflt/host/module_image.h"
#include "tests/src/multimedia/dshowflt/kit/test_graph.h"
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"
#include "tests/src/multimedia/dshowflt/kit/test_source.h"

namespace {

constexpr CLSID kClasses[] = {CLSID_ZPMJ2KEncoder, CLSID_ZPMJ2KDecoder, CLSID_ZPMJ2KEncoderPage,
                              CLSID_ZPMJ2KDecoderPage};

template <class Function>
Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(Module, ExportsFourFunctionsAndImportsOnlySystemLibraries) {
    const UniqueModule owner(LoadLibraryA(MODULE_PATH));
    const HMODULE module = owner.Get();
    ASSERT_TRUE(module);
    EXPECT_EQ(ExportsOf(module),
              (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                        "DllUnregisterServer"}));
    const std::set<std::string> system{"advapi32.dll", "comctl32.dll", "gdi32.dll",  "kernel32.dll",
                                       "msvcrt.dll",   "ntdll.dll",    "ole32.dll",  "oleaut32.dll",
                                       "shell32.dll",  "shlwapi.dll",  "user32.dll", "version.dll",
                                       "winmm.dll"};
    for (std::string library : ImportedLibrariesOf(module)) {
        EXPECT_TRUE(system.contains(CharLowerA(library.data()))) << library;
    }
}

TEST(Module, StaysWhileAnObjectOrALockRemains) {
    const ComScope com;
    const UniqueModule module(LoadLibraryA(MODULE_PATH));
    const auto getClassObject = Export<LPFNGETCLASSOBJECT>(module.Get(), "DllGetClassObject");
    const auto canUnloadNow = Export<LPFNCANUNLOADNOW>(module.Get(), "DllCanUnloadNow");

    ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject(CLSID_FilterGraph, IID_IClassFactory, factory.PutVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    for (const CLSID& classId : kClasses) {
        ASSERT_EQ(getClassObject(classId, IID_IClassFactory, factory.PutVoid()), S_OK);
        ComPtr<IUnknown> object;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IStream, object.PutVoid()), E_NOINTERFACE);
        EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IBaseFilter, object.PutVoid()),
                  CLASS_E_NOAGGREGATION);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()), S_OK);
        factory.Reset();
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        object.Reset();
        EXPECT_EQ(canUnloadNow(), S_OK);
    }
    for (const BOOL lock : {TRUE, FALSE}) {
        ASSERT_EQ(getClassObject(kClasses[0], IID_IClassFactory, factory.PutVoid()), S_OK);
        factory->LockServer(lock);
        factory.Reset();
        EXPECT_EQ(canUnloadNow(), lock ? S_FALSE : S_OK);
    }
}

// The sink takes no coded frames, and nobody names the decoder.
void PlayThroughEncoderAndWhateverDecodesIt() {
    TestGraph graph;
    auto* const source = graph.Add<TestSource>(VideoType(MEDIASUBTYPE_RGB24, 16, 16, 24));
    IBaseFilter* const encoder = graph.Add(CLSID_ZPMJ2KEncoder);
    auto* const sink = graph.Add<TestSink>();
    sink->Accepts = [](const CMediaType& type) { return type.subtype == MEDIASUBTYPE_RGB24; };
    ASSERT_EQ(graph.Connect({source, encoder}), S_OK);
    ASSERT_EQ(graph.Builder->Connect(PinOf(encoder, PINDIR_OUTPUT).Get(), &sink->Input()), S_OK);
    ComPtr<IBaseFilter> decoder;
    EXPECT_EQ(graph.Builder->FindFilterByName(kDecoderName, decoder.Put()), S_OK);

    source->Play(10, [](int index, IMediaSample* sample) {
        Frame::At(index, Bytes(16 * 16 * 3)).WriteTo(sample);
    });
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_TRUE(graph.WaitForCompletion());
    EXPECT_EQ(sink->Indices(), Range(0, 10));
}

constexpr DWORD kTestException = 0xE0000001;

LONG WINAPI DismissTestException(EXCEPTION_POINTERS* exception) {
    return exception->ExceptionRecord->ExceptionCode == kTestException
               ? EXCEPTION_CONTINUE_EXECUTION
               : EXCEPTION_CONTINUE_SEARCH;
}

TEST(Module, DecoderIsInsertedUnaskedAndUnloadingLeavesNoCallbackBehind) {
    const ComScope com;
    PlayThroughEncoderAndWhateverDecodesIt();
    ASSERT_TRUE(GetModuleHandleA("QVMJ2K.dll"));
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_FALSE(GetModuleHandleA("QVMJ2K.dll"));

    // Either would crash on a handler or a thread's destructor that still points into the module.
    void* const lastHandler = AddVectoredExceptionHandler(FALSE, DismissTestException);
    std::thread([] { RaiseException(kTestException, 0, 0, nullptr); }).join();
    RemoveVectoredExceptionHandler(lastHandler);
}

}  // namespace
