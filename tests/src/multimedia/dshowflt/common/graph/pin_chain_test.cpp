/*
 * Changes the type of one connection in a running graph and checks that the connections below it
 * are rebuilt in turn. The nodes carry no data: an input stores the type it was connected with,
 * its node's outputs offer that type next, and a shared log notes the order. A new type at the
 * source's output thus travels down the tree, and the log shows how far it came. The graph holds
 * the nodes, while the fixture keeps plain pointers to them.
 */
#include "src/multimedia/dshowflt/common/graph/pin_chain.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "src/multimedia/dshowflt/baseclasses/input_pin.h"
#include "src/multimedia/dshowflt/baseclasses/output_pin.h"
#include "src/multimedia/dshowflt/baseclasses/server/filter_setup.h"

namespace {

// Types differ by one digit, and are of a kind that no installed filter would offer to convert.
CMediaType TypeNumbered(char digit) {
    CMediaType type;
    type.majortype = type.formattype = FourCCSubtype(MAKEFOURCC('t', 'e', 's', 't'));
    // The digit ends up in Data1 of the subtype, from where CompleteConnect reads it back.
    type.subtype = FourCCSubtype(digit);
    return type;
}

// A filter whose outputs offer the type that an input last accepted. Each connection of an input is
// noted as the filter's name and the type's digit.
class Node : public CBaseFilter {
public:
    struct Input : CBaseInputPin {
        explicit Input(Node& node) : CBaseInputPin(node), Owner(node) {}
        HRESULT CheckMediaType(const CMediaType& type) override {
            // Refused starts as 0, which is no digit in use, so a node accepts every numbered type
            // until a test sets it.
            return type == TypeNumbered(Owner.Refused) ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
        }
        HRESULT CompleteConnect(IPin*) override {
            Owner.Type = static_cast<char>(CurrentMediaType().subtype.Data1);
            Owner.Log += {Owner.Name, Owner.Type, ' '};
            return S_OK;
        }
        STDMETHODIMP Receive(IMediaSample*) override { return S_OK; }
        Node& Owner;
    };

    struct Output : CBaseOutputPin {
        explicit Output(Node& node) : CBaseOutputPin(node), Owner(node) {}
        HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
        HRESULT GetMediaType(int position, CMediaType& type) override {
            // Type is read at the moment of connecting, so an output that is reconnected after its
            // node's input offers the new type.
            type = TypeNumbered(Owner.Type);
            return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
        }
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override {
            ALLOCATOR_PROPERTIES granted;
            request = {1, 1, 1, 0};
            return allocator->SetProperties(&request, &granted);
        }
        Node& Owner;
    };

    Node(char name, std::string& log) : CBaseFilter(nullptr, GUID_NULL), Name(name), Log(log) {}
    int GetPinCount() override { return Inputs.size() + Outputs.size(); }
    CBasePin* GetPin(int index) override {
        // Inputs are numbered before outputs, so adding an input shifts the index of each output.
        if (index < std::ssize(Inputs)) return &Inputs[index];
        return index < GetPinCount() ? &Outputs[index - Inputs.size()] : nullptr;
    }

    const char Name;
    std::string& Log;
    char Type = '1';
    char Refused = 0;
    // A deque leaves existing elements in place when one is added at its end. Connected pins are
    // known by address, which a growing vector would change.
    std::deque<Input> Inputs;
    std::deque<Output> Outputs;
};

// source -> tee -> a -> x
//               -> b
class PinChain : public testing::Test {
protected:
    void SetUp() override {
        CreateComObject(CLSID_FilterGraph, IID_IGraphBuilder, graph_);
        control_ = QueryAs<IMediaControl>(graph_.Get(), IID_IMediaControl);
        source_ = Add('s', nullptr);
        tee_ = Add('t', source_);
        Node* const a = Add('a', tee_);
        Add('b', tee_);
        last_ = Add('x', a);
        changed_ = &source_->Outputs[0];
        // Drops the entries from building the tree, so that a test sees only what it causes
        // itself.
        log_.clear();
    }

    void TearDown() override {
        control_->Stop();
        control_.Reset();
        graph_.Reset();
        // With both interfaces released the graph is gone, and the nodes with it. A count above 0
        // means that the code under test kept a reference.
        EXPECT_EQ(CUnknown::ObjectsActive(), 0);
    }

    Node* Add(char name, Node* upstream) {
        Node* const node = nodes_.emplace_back(new Node(name, log_));
        graph_->AddFilter(node, nullptr);
        if (upstream) Link(*upstream, *node);
        return node;
    }

    static void Link(Node& from, Node& to) {
        // The output connects to the input directly, without asking the graph, so no converter can
        // be put in between.
        EXPECT_EQ(from.Outputs.emplace_back(from).Connect(&to.Inputs.emplace_back(to), nullptr),
                  S_OK);
    }

    OAFilterState State() {
        // This is no valid state, so a call that fails without writing one cannot pass for a
        // match. GetState waits up to 5 seconds for a pending change.
        OAFilterState state = -1;
        control_->GetState(5000, &state);
        return state;
    }

    // Declared first and so destroyed last, after the interface pointers below.
    const ComScope com_;
    const CMediaType newType_ = TypeNumbered('2');
    std::string log_;
    ComPtr<IGraphBuilder> graph_;
    ComPtr<IMediaControl> control_;
    std::deque<Node*> nodes_;  // The graph owns them.
    Node *source_, *tee_, *last_;
    IPin* changed_;
};

TEST_F(PinChain, RebuildsEachBranchWholeAndRunsOnlyWhatWasRunning) {
    control_->Run();
    EXPECT_EQ(ReconnectWithType(graph_.Get(), changed_, &newType_), S_OK);
    // The branch through a is followed to its end at x before b has its turn.
    EXPECT_EQ(std::exchange(log_, ""), "t2 a2 x2 b2 ");
    EXPECT_EQ(State(), State_Running);

    // The new output is not connected, so there is nothing to rebuild and the graph keeps running.
    EXPECT_EQ(
        ReconnectWithTypeInGraph(control_.Get(), &last_->Outputs.emplace_back(*last_), &newType_),
        S_OK);
    EXPECT_EQ(log_, "");
    EXPECT_EQ(State(), State_Running);

    control_->Pause();
    EXPECT_EQ(ReconnectConnectedPin(control_.Get(), changed_), S_OK);
    // No type is passed here. The source has no input that could have changed its own type, so it
    // still offers 1, and that replaces the 2 from before.
    EXPECT_EQ(log_, "t1 a1 x1 b1 ");
    EXPECT_EQ(State(), State_Stopped);
}

TEST_F(PinChain, RefusalFallsBackOnAnotherTypeOrIsReported) {
    // All refuse, or the graph would try the others as converters.
    for (Node* node : nodes_) node->Refused = '2';
    control_->Run();
    // The requested type is refused, so the source's own type 1 is used and the call still
    // succeeds.
    EXPECT_EQ(ReconnectPinChain(graph_.Get(), changed_, &newType_), S_OK);
    EXPECT_EQ(std::exchange(log_, ""), "t1 a1 x1 b1 ");

    source_->Type = '2';
    EXPECT_EQ(ReconnectPinChain(graph_.Get(), changed_, &newType_), VFW_E_TYPE_NOT_ACCEPTED);
    // The source now has no type that the tee accepts, so t is missing from the log. The
    // connections below are restored all the same, with the type 1 that the tee still holds, and
    // the graph runs again.
    EXPECT_EQ(log_, "a1 x1 b1 ");
    EXPECT_EQ(State(), State_Running);
}

TEST_F(PinChain, ACircleIsRefusedBeforeAnythingIsDisconnected) {
    // Gives the tee a second input, fed by x, so that the walk downstream comes back to where it
    // began.
    Link(*last_, *tee_);
    log_.clear();
    EXPECT_EQ(ReconnectPinChain(graph_.Get(), changed_, &newType_), VFW_E_CIRCULAR_GRAPH);
    EXPECT_EQ(log_, "");
    EXPECT_TRUE(tee_->Inputs[0].IsConnected());
}

TEST_F(PinChain, StepsWorkOneByOneAndStayInsideTheTable) {
    const auto table = std::make_unique<PinPairTable>();
    int count = 0;
    ASSERT_EQ(CollectPinChain(changed_, table.get(), &count), S_OK);
    // One pair for each connection: source to tee, tee to a, a to x and tee to b.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(DisconnectPinPairs(table.get(), count), S_OK);
    EXPECT_FALSE(last_->Inputs[0].IsConnected());
    EXPECT_EQ(ReconnectPinPairs(graph_.Get(), &newType_, table.get(), count), S_OK);
    EXPECT_EQ(log_, "t2 a2 x2 b2 ");
    ReleasePinPairs(table.get(), count);
    // A second release must find the entries already empty and do nothing.
    ReleasePinPairs(table.get(), count);
    EXPECT_FALSE(table->at(3).DownstreamFilter);

    // Leaves room for two pairs, while three connections lie below the tee. Collecting has to fail
    // once the table is full, with the count at its size and not beyond.
    count = table->size() - 2;
    EXPECT_HRESULT_FAILED(CollectDownstreamPins(tee_, table.get(), &count));
    EXPECT_EQ(count, std::ssize(*table));
    EXPECT_EQ(DisconnectPinPairs(table.get(), 0), E_INVALIDARG);
    EXPECT_EQ(ReconnectPinChain(graph_.Get(), nullptr, nullptr), E_POINTER);
}

}  // namespace
