// The streaming that every filter on the frame processor shares: the worker path, delivery,
// flushes, and what keeps frames in order with segments, format changes and the end of the stream.
//
// `Filter` is the final class, which adds SyncReceive; `Base` is CTransformFilter or one derived
// from it. Formats change only while no frame is in flight, so workers read them without a lock.
#pragma once

#include "src/multimedia/dshowflt/baseclasses/media/media_sample.h"
#include "src/multimedia/dshowflt/baseclasses/transform_filter.h"
#include "src/multimedia/dshowflt/common/parallel/utilities.parallelframeprocessor.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

// Traces a sample on its arrival at the receive path that is called `path`.
void TraceReceive(const char* path, FILTER_STATE state, IMediaSample* sample);

template <class Filter, class Base>
class CParallelTransformFilter : public Base,
                                 public CParallelFrameProcessor<Filter>,
                                 public ITransform {
public:
    using Base::Base;

    HRESULT StartStreaming() override {
        Trace("\n StartStreaming()");
        RETURN_IF_FAILED(this->SettleOutputType());
        this->StartProcessing();
        return S_OK;
    }

    HRESULT StopStreaming() override {
        Trace("\n StopStreaming()");
        return this->StopProcessing();
    }

    HRESULT Receive(IMediaSample* sample) override {
        RETURN_IF_FAILED(this->FollowInputType(sample));
        if (sample->IsPreroll() == S_OK) return this->OnError(S_OK);
        return this->Delegate(ChooseDelegate(sample))(sample);
    }

    HRESULT AsyncReceive(IMediaSample* sample) {
        this->Pool()->DeliverReady(false);
        if (this->CanCopy(this->Input(), SampleData(sample).size())) {
            return this->OnError(SubmitFrame(sample));
        }
        if (!this->Pool()) return static_cast<Filter*>(this)->SyncReceive(sample);
        this->NoteDroppedFrame();
        return this->OnError(S_OK);
    }

    HRESULT ProcessFrame(IMediaSample* input, IMediaSample* output) override {
        return this->Transform(input, output);
    }

    HRESULT DeliverFrame(IMediaSample* output, HRESULT result) override {
        if (!output) return result;
        if (FAILED(result)) {
            return TraceHResult(this->SetTransformError(result), __LINE__, __FILE__);
        }
        if (result == S_FALSE) this->NoteDroppedFrame();
        if (result != S_OK) return result == S_FALSE ? S_OK : result;
        const HRESULT hr = this->DeliverOutput(output);
        // A frame that is accepted must not wipe out the refusal of the one before it.
        return hr == S_OK ? S_OK : this->SetDeliveryError(hr);
    }

    HRESULT EndOfStream() override {
        Trace("\n EndOfStream()");
        this->DrainWorkers();
        // No Receive will follow to report what became of the last frames.
        const HRESULT latched = this->OnError(S_OK);
        HRESULT hr = this->Input().CheckStreaming();
        if (hr == S_OK) hr = Base::EndOfStream();
        return latched != S_OK ? latched : hr;
    }

    HRESULT BeginFlush() override {
        Trace("\n BeginFlush()");
        return Base::BeginFlush();
    }

    HRESULT EndFlush() override {
        Trace("\n EndFlush()");
        CAutoLock lock(this->ReceiveLock());
        this->Flush();
        return Base::EndFlush();
    }

    // The frames in flight belong to the segment before. A caller that finds the receive lock taken
    // is not the streaming thread, and must not wait for one that a paused renderer may be holding.
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        if (this->ReceiveLock().TryLock()) {
            if (this->Input().CheckStreaming() == S_OK) this->DrainWorkers();
            this->ReceiveLock().Unlock();
        }
        return Base::NewSegment(start, stop, rate);
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override {
        const CMediaType input = this->Input().CurrentMediaType();
        if (!this->Input().IsConnected()) return TraceHResult(E_UNEXPECTED, __LINE__, __FILE__);
        request.cBuffers = this->BufferCount();
        request.cbBuffer = this->OutputBufferSize(input, this->Output().CurrentMediaType());
        if (!FitsOneAllocation(request)) return TraceHResult(E_OUTOFMEMORY, __LINE__, __FILE__);

        ALLOCATOR_PROPERTIES asked = request;  // An allocator may write to what it is asked for.
        ALLOCATOR_PROPERTIES granted{};
        RETURN_IF_FAILED(allocator->SetProperties(&asked, &granted));
        if (granted.cBuffers < 1 || granted.cbBuffer < request.cbBuffer) {
            return TraceHResult(E_FAIL, __LINE__, __FILE__);
        }
        // Fewer will do: then a frame waits for a buffer to come back before it is put in work.
        if (granted.cBuffers > request.cBuffers) {
            Trace(" We cannot use multithreading here, Allocator refuse ");
            this->SetBufferCount(granted.cBuffers);
        }
        return S_OK;
    }

protected:
    using DelegateSlot = FrameProcessorBase::DelegateSlot;

    // A host may let go of a filter that it never stopped. The workers must end while all that
    // they use exists, which is no longer so once the filter's own destructor has run.
    void OnFinalRelease() override {
        if (!this->IsStopped()) this->Stop();
        this->StopProcessing();
    }

    virtual DelegateSlot ChooseDelegate(IMediaSample* sample) = 0;

    // The start of a synchronous frame, which must not overtake those with the workers.
    HRESULT DeliverEarlierFrames() {
        this->DrainWorkers();
        return this->OnError(S_OK);
    }

private:
    void FinishFramesInFlight() override { this->DrainWorkers(); }

    void TraceGraphError(const wchar_t* filterName, HRESULT hr) override {
        Trace("\n\n### NotifyGraphOfError(%p, %S): hr=%s\n", static_cast<void*>(this), filterName,
              GetHResultNameIfTracing(hr));
    }

    // The copy comes first, so that it is made while the workers are busy and not while one waits.
    HRESULT SubmitFrame(IMediaSample* sample) {
        ComPtr<IMediaSample> copy;
        HRESULT hr = this->CopyAllocator()->GetBuffer(copy.Put(), nullptr, nullptr, 0);
        if (SUCCEEDED(hr)) hr = CopySample(copy.Get(), sample);
        if (FAILED(hr)) return TraceHResult(hr, __LINE__, __FILE__);

        ComPtr<IMediaSample> output;
        RETURN_IF_FAILED(TakeOutputBuffer(output));
        RETURN_IF_FAILED(this->FollowOutputType(output.Get()));
        CopySampleProperties(output.Get(), sample);
        this->m_bSampleSkipped = false;
        return this->Pool()->Submit(std::move(output), std::move(copy)) == 0 ? S_OK : E_OUTOFMEMORY;
    }

    // Our own frames may be what holds the buffers, so we wait for the allocator only when there
    // are none left to deliver, and the downstream filter is still accepting them.
    HRESULT TakeOutputBuffer(ComPtr<IMediaSample>& output) {
        FrameWorkerPool& pool = *this->Pool();
        pool.MakeRoom();
        while (pool.Outstanding() > 0 && !pool.IsStopping()) {
            if (SUCCEEDED(this->Output().GetDeliveryBuffer(output, AM_GBF_NOWAIT))) return S_OK;
            pool.DeliverReady(true);
        }
        return this->Output().GetDeliveryBuffer(output,
                                                this->HasLatchedError() ? AM_GBF_NOWAIT : 0);
    }
};
