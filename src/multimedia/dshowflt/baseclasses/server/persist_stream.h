// IPersistStream for an object that writes its own state after a version header.
//
// The class that inherits this one supplies IUnknown and GetClassID. Any thread may call.
#pragma once

#include <objidl.h>

#include <atomic>

class CPersistStream : public IPersistStream {
public:
    STDMETHODIMP IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

protected:
    ~CPersistStream() = default;

    virtual DWORD GetSoftwareVersion() { return 0; }
    // The most bytes that WriteToStream writes.
    virtual int SizeMax() { return 0; }
    virtual HRESULT WriteToStream(IStream&) { return S_OK; }
    virtual HRESULT ReadFromStream(IStream&) { return S_OK; }

    void SetDirty(bool dirty) { dirty_ = dirty; }

    // A stream reports a short transfer as success; these two do not.
    template <class Value>
    static HRESULT ReadExactly(IStream& stream, Value& value) {
        ULONG count = 0;
        const HRESULT hr = stream.Read(&value, sizeof value, &count);
        return FAILED(hr) ? hr : count == sizeof value ? S_OK : STG_E_READFAULT;
    }
    template <class Value>
    static HRESULT WriteExactly(IStream& stream, const Value& value) {
        ULONG count = 0;
        const HRESULT hr = stream.Write(&value, sizeof value, &count);
        return FAILED(hr) ? hr : count == sizeof value ? S_OK : STG_E_MEDIUMFULL;
    }

private:
    std::atomic<bool> dirty_ = false;
};
