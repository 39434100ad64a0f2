// Holds the failures of frames that finish after the call that brought them has returned, until
// the next call can report them. Filters and output pins both have such a latch.
#pragma once

#include <windows.h>

#include <atomic>

inline constexpr HRESULT E_ABORTED_BY_THIS_FILTER = static_cast<HRESULT>(0xFEDCBA97);
inline constexpr HRESULT E_ABORTED_BY_DOWNSTREAM_FILTER = static_cast<HRESULT>(0xFEDCBA98);

class LatchedErrors {
public:
    // The downstream pin refused a sample. S_OK clears the error.
    virtual HRESULT SetDeliveryError(HRESULT hr) {
        m_hrDeliveryError = hr;
        return hr == S_OK ? S_OK : E_ABORTED_BY_DOWNSTREAM_FILTER;
    }

    // A frame could not be transformed, which ends the stream. S_OK clears the error.
    virtual HRESULT SetTransformError(HRESULT hr) {
        m_hrTransformError = hr;
        return hr == S_OK ? S_OK : E_ABORTED_BY_THIS_FILTER;
    }

    // Clears the latch and returns its error, a delivery error first; `hr` when there is none.
    virtual HRESULT OnError(HRESULT hr) {
        const HRESULT deliveryError = m_hrDeliveryError.exchange(S_OK);
        const HRESULT transformError = m_hrTransformError.exchange(S_OK);
        if (deliveryError != S_OK) return deliveryError;
        if (transformError == S_OK) return hr;
        ReportTransformError(transformError);
        return transformError;
    }

    void ClearErrors() { m_hrDeliveryError = m_hrTransformError = S_OK; }
    bool HasLatchedError() const { return m_hrDeliveryError != S_OK || m_hrTransformError != S_OK; }

protected:
    ~LatchedErrors() = default;

    virtual void ReportTransformError(HRESULT hr) = 0;

private:
    std::atomic<HRESULT> m_hrDeliveryError = S_OK;
    std::atomic<HRESULT> m_hrTransformError = S_OK;
};
