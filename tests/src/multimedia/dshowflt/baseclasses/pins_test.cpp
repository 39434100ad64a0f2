/*
 * Connects a source to a sink through their pin interfaces and checks both the result codes and
 * the state left behind. The fixture builds a fresh, unconnected pair for each test, and failed
 * attempts come before a successful one to show that they leave the pins free.
 */
#include <gtest/gtest.h>

#include "tests/src/multimedia/dshowflt/kit/test_graph.h"
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"
#include "tests/src/multimedia/dshowflt/kit/test_source.h"

namespace {

class Pins : public testing::Test {
protected:
    // The graph has to be declared first, since the initializers below add filters to it and then
    // take their pins.
    TestGraph graph_;
    TestSource* source_ = graph_.Add<TestSource>(VideoType(MEDIASUBTYPE_RGB24, 4, 4, 24));
    TestSink* sink_ = graph_.Add<TestSink>();
    IPin* output_ = &source_->Output();
    IPin* input_ = &sink_->Input();
};

TEST_F(Pins, ConnectOnlyWhenFreeStoppedAndAgreed) {
    // Only the subtype is set, so this type filters what the source offers, whereas the complete
    // one below is proposed to the sink as it stands.
    CMediaType partial;
    partial.subtype = MEDIASUBTYPE_RGB32;
    const CMediaType other = VideoType(MEDIASUBTYPE_RGB24, 8, 4, 24);
    EXPECT_EQ(output_->Connect(input_, &partial), VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_EQ(output_->Connect(input_, &other), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(input_->ReceiveConnection(input_, &other), VFW_E_INVALID_DIRECTION);
    EXPECT_EQ(output_->Disconnect(), S_FALSE);

    ASSERT_EQ(output_->Connect(input_, nullptr), S_OK);
    EXPECT_EQ(output_->Connect(input_, nullptr), VFW_E_ALREADY_CONNECTED);
    ASSERT_EQ(graph_.Pause(), S_OK);
    EXPECT_EQ(input_->Disconnect(), VFW_E_NOT_STOPPED);
}

TEST_F(Pins, FallBackToAPlainAllocatorAndUndoAFailedConnection) {
    ALLOCATOR_PROPERTIES request{1, 1, 1, 0};
    ALLOCATOR_PROPERTIES granted{};
    ASSERT_EQ(sink_->Allocator->SetProperties(&request, &granted), S_OK);
    ASSERT_EQ(sink_->Allocator->Commit(), S_OK);  // From now on it refuses other properties.

    sink_->InsistsOnAllocator = true;
    // The sink's allocator is fixed at one byte, so the connection fails after the type was
    // agreed, and both pins have to be released again.
    EXPECT_TRUE(FAILED(output_->Connect(input_, nullptr)));
    EXPECT_FALSE(source_->Output().IsConnected() || sink_->Input().IsConnected());
    sink_->InsistsOnAllocator = false;
    EXPECT_EQ(output_->Connect(input_, nullptr), S_OK);
    // 4 x 4 pixels of 3 bytes each; rows of 12 bytes need no padding.
    EXPECT_EQ(source_->Output().BufferSize(), 48);
}

TEST_F(Pins, AreFoundByTheirIdentifiersAndEnumerated) {
    TaskMemory<wchar_t> id;
    ComPtr<IPin> found;
    ASSERT_EQ(output_->QueryId(id.Put()), S_OK);
    EXPECT_EQ(source_->FindPin(id.Get(), found.Put()), S_OK);
    EXPECT_EQ(found.Get(), output_);
    EXPECT_EQ(sink_->FindPin(id.Get(), found.Put()), VFW_E_NOT_FOUND);

    ComPtr<IEnumMediaTypes> types;
    ComPtr<IEnumMediaTypes> clone;
    ASSERT_EQ(output_->EnumMediaTypes(types.Put()), S_OK);
    EXPECT_EQ(types->Skip(1), S_OK);
    ASSERT_EQ(types->Clone(clone.Put()), S_OK);
    // The clone starts where the original stood, already past the single type. Resetting the
    // original then makes that type available again.
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    types->Reset();
    AM_MEDIA_TYPE* two[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(types->Next(2, two, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(CMediaType(*UniqueMediaType(two[0]).Get()), source_->Type);
}

}  // namespace
