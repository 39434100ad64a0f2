#include <shlwapi.h>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "tests/src/multimedia/dshowflt/qvmj2k/module_fixture.h"

namespace {

constexpr char kSettingsKey[] = R"(SOFTWARE\Zeph Imaging, Inc.\DShow\Codecs\QVMJ2K)";
constexpr int kTag = 112222;

using Bytes = std::string;

Bytes Words(std::initializer_list<std::int32_t> words) {
    return {reinterpret_cast<const char*>(words.begin()), 4 * words.size()};
}

const Bytes kVersionHeader(reinterpret_cast<const char*>(L"00000000001 "), 24);

Bytes StoredOptions() {
    char bytes[64];
    DWORD size = sizeof bytes;
    const LSTATUS status = RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, "Options",
                                        RRF_RT_REG_BINARY, nullptr, bytes, &size);
    return Bytes(bytes, status == ERROR_SUCCESS ? size : 0);
}

void StoreOptions(const Bytes& bytes) {
    SHSetValueA(HKEY_CURRENT_USER, kSettingsKey, "Options", REG_BINARY, bytes.data(), bytes.size());
}

class Settings : public ModuleFixture {
protected:
    static ComPtr<IStream> StreamOver(const Bytes& bytes) {
        const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
        return ComPtr<IStream>::Adopt(SHCreateMemStream(data, bytes.size()));
    }
    ComPtr<IPersistStream> Persistence() const {
        return QueryAs<IPersistStream>(encoder_.Get(), IID_IPersistStream);
    }
    Bytes Saved() const {
        const auto stream = StreamOver("");
        EXPECT_EQ(Persistence()->Save(stream.Get(), TRUE), S_OK);
        char bytes[100];
        ULONG size = 0;
        stream->Seek({}, STREAM_SEEK_SET, nullptr);
        stream->Read(bytes, sizeof bytes, &size);
        return Bytes(bytes, size);
    }

    ComPtr<IZPMJ2KEncoder> encoder_ = NewEncoder();
};

TEST_F(Settings, QualityLevelAndFactorFollowTheRatio) {
    const struct {
        int Ratio, Level, Factor;
    } cases[] = {{1, 1, 1},   {2, 1, 18},  {40, 1, 40},   {41, 2, 18},  {70, 2, 70},  {71, 3, 18},
                 {90, 3, 90}, {91, 4, 18}, {110, 4, 110}, {111, 5, 18}, {220, 5, 220}};
    for (const auto& [ratio, level, factor] : cases) {
        SCOPED_TRACE(ratio);
        MJ2KQUALITYFACTOR read{};
        EXPECT_EQ(encoder_->put_CompressionRatio(ratio), S_OK);
        EXPECT_EQ(Saved(), kVersionHeader + Words({ratio, level, 0, kTag, 0, 0, 0, 0, 0}));
        EXPECT_EQ(encoder_->get_QualityFactor(&read), S_OK);
        EXPECT_EQ(read, factor);
        EXPECT_EQ(encoder_->put_QualityFactor(static_cast<MJ2KQUALITYFACTOR>(ratio)), S_OK);
        EXPECT_EQ(RatioOf(encoder_), ULONG(factor));
    }
    EXPECT_EQ(encoder_->put_CompressionRatio(0), E_INVALIDARG);
    EXPECT_EQ(encoder_->put_CompressionRatio(0x80000000), E_INVALIDARG);
    EXPECT_EQ(RatioOf(encoder_), 220u);
    EXPECT_EQ(encoder_->get_CompressionRatio(nullptr), E_POINTER);
}

TEST_F(Settings, PassFromOneFilterToTheNextInTheRegistry) {
    encoder_.Reset();
    const Bytes defaults = Words({0, 2, 55, kTag});
    EXPECT_EQ(StoredOptions(), defaults);

    StoreOptions(Words({9, 4, 33, 77}));
    encoder_ = NewEncoder();
    EXPECT_EQ(Saved().substr(24, 16), Words({33, 4, 9, 77}));
    encoder_->put_CompressionRatio(140);
    encoder_.Reset();
    EXPECT_EQ(StoredOptions(), Words({9, 5, 140, kTag}));

    for (const Bytes& bad :
         {Words({1, 1, 0, 1}), Words({1, 1, -5, 1}), Words({1, 1, 30}), Words({1, 1, 30, 1, 1})}) {
        StoreOptions(bad);
        EXPECT_EQ(RatioOf(NewEncoder()), 55u);
        EXPECT_EQ(StoredOptions(), defaults);
    }
}

TEST_F(Settings, LoadFromAStreamWholeOrNotAtAll) {
    const Bytes good = kVersionHeader + Words({70, 5, 3, 4, 1000, 400000, 64, 48, 24});
    encoder_->put_CompressionRatio(2);
    EXPECT_EQ(Persistence()->IsDirty(), S_OK);
    EXPECT_EQ(Persistence()->Load(StreamOver(good).Get()), S_OK);
    EXPECT_EQ(Persistence()->IsDirty(), S_FALSE);
    EXPECT_EQ(RatioOf(encoder_), 70u);

    const Bytes other = Words({30, 1, 0, 0, 0, 0, 0, 0, 0});
    for (const Bytes& bad : {kVersionHeader + Words({0}) + other.substr(4),
                             kVersionHeader + other.substr(0, 35), other + other, Bytes()}) {
        EXPECT_HRESULT_FAILED(Persistence()->Load(StreamOver(bad).Get()));
        EXPECT_EQ(Saved(), good);
    }

    ULARGE_INTEGER size{};
    CLSID classId{};
    EXPECT_EQ(Persistence()->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, 60u);
    EXPECT_EQ(Persistence()->GetClassID(&classId), S_OK);
    EXPECT_EQ(classId, CLSID_ZPMJ2KEncoder);
}

// Shows too that the type library and the C++ header agree on the slots.
TEST_F(Settings, AreReachedByNameThroughIDispatch) {
    const Bytes state = kVersionHeader + Words({70, 2, 0, kTag, 1000, 400000, 64, 48, 24});
    ASSERT_EQ(Persistence()->Load(StreamOver(state).Get()), S_OK);
    const auto dispatch = QueryAs<IDispatch>(encoder_.Get(), IID_IDispatch);
    const auto invoke = [&](DISPID id, WORD action, DISPPARAMS arguments, REFIID iid = IID_NULL) {
        VARIANT result{};
        const HRESULT hr = dispatch->Invoke(id, iid, 0, action, &arguments, &result, 0, nullptr);
        return FAILED(hr) ? hr : result.lVal;
    };

    const std::pair<std::wstring, LONG> properties[] = {
        {L"QualityFactor", 70}, {L"compressionratio", 70}, {L"AvgTimePerFrame", 400000},
        {L"FrameWidth", 64},    {L"FrameHeight", 48},      {L"BitsPerPixel", 24}};
    DISPID expectedId = 0;
    for (auto [name, value] : properties) {
        DISPID id = 0;
        wchar_t* text = name.data();
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &text, 1, 0, &id), S_OK);
        EXPECT_EQ(id, ++expectedId);
        EXPECT_EQ(invoke(id, DISPATCH_PROPERTYGET, {}), value);
    }

    DISPID put = DISPID_PROPERTYPUT;
    VARIANT value{};
    value.vt = VT_I4;
    value.lVal = 100;
    EXPECT_HRESULT_SUCCEEDED(invoke(2, DISPATCH_PROPERTYPUT, {&value, &put, 1, 1}));
    EXPECT_EQ(RatioOf(encoder_), 100u);
    EXPECT_HRESULT_SUCCEEDED(invoke(1, DISPATCH_PROPERTYPUT, {&value, &put, 1, 1}));
    EXPECT_EQ(RatioOf(encoder_), 18u);
    EXPECT_HRESULT_FAILED(invoke(4, DISPATCH_PROPERTYPUT, {&value, &put, 1, 1}));
    EXPECT_EQ(invoke(2, DISPATCH_PROPERTYGET, {}, IID_IUnknown), DISP_E_UNKNOWNINTERFACE);

    ComPtr<ITypeInfo> info;
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, info.Put()), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.Put()), S_OK);
    UniqueBstr help;
    info->GetDocumentation(3, nullptr, help.Put(), nullptr, nullptr);
    EXPECT_STREQ(help.Get(), L"property Average Frame Per Second");
}

}  // namespace
