// One codestream while it is being decoded or encoded: the root of its parameters, tiles and
// memory.
//
// It belongs to one codec call and one thread. The caller's bytes must outlive it. A failure is a
// CodecError or a std::bad_alloc, after which the codestream can only be destroyed.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "j2k/codestream/appearance.h"
#include "j2k/codestream/error.h"
#include "j2k/codestream/markers/comment_segment.h"
#include "j2k/codestream/packets/block_reader.h"
#include "j2k/codestream/packets/precinct_server.h"
#include "j2k/codestream/params/crg_params.h"
#include "j2k/codestream/params/layout_params.h"
#include "j2k/codestream/params/siz_params.h"
#include "j2k/codestream/rate/level_precinct_list.h"
#include "j2k/codestream/rate/slope_histogram.h"
#include "j2k/codestream/tiles/tile.h"

namespace j2k {

struct CodestreamOptions {
    bool Persistent = false;      // A decoder keeps what it has read, so tiles can be opened again.
    bool KeepTiles = false;       // Tiles stay after they are done with.
    bool IndexTileParts = false;  // Find tile-parts through TLM segments, if there are any.
    bool IndexPacketLengths = false;  // Note where PLT segments put precincts, and read no packets.
    bool PrecinctIdentifiers = false;         // Precincts get a number in place of an address.
    bool PrecinctDataNotFromPackets = false;  // Likewise, and no packets are read for them.
    int ComponentLimit = kMaxComponents;      // More are refused before any gets its parameters.
};

// The part of the image that the sample pipeline sees.
struct InputRestrictions {
    int FirstComponent = 0;
    int Components = 0;  // 0: all from the first on.
    int DiscardLevels = 0;
    int LayerLimit = kMaxLayers;
    std::optional<Rect> Region = {};  // On the real canvas. An encoder codes the whole image.
};

// One measurement of a quality layer.
struct LayerTrial {
    int Layer = 0;
    int Threshold = 0;
    bool TrimAllowed = false;  // Also settles the layer.
    bool ReserveLaterLayers = false;
    std::int64_t ByteLimit = kNoByteLimit;  // Measuring stops once it is passed.
    std::int64_t* Carry = nullptr;  // Spare bytes, for passes at exactly the next threshold.
};

class Codestream {
public:
    // In place of a component: the canvas, and the canvas without the discarded levels.
    static constexpr int kCanvas = -1;
    static constexpr int kReducedCanvas = -2;

    // Reads the main header.
    static std::unique_ptr<Codestream> CreateForInput(ByteSpan data,
                                                      const CodestreamOptions& options = {});
    // Takes the geometry from `siz`. The caller sets the other parameters and finalises them all
    // before it opens a tile.
    static std::unique_ptr<Codestream> CreateForOutput(const SizParams& siz,
                                                       std::span<std::uint8_t> output,
                                                       const CodestreamOptions& options = {});

    bool IsDecoding() const { return decoding_; }
    const CodestreamOptions& GetOptions() const { return options_; }
    SizParams& GetParams() { return params_; }

    // Modes, to be chosen while no tile is open.

    void ApplyInputRestrictions(const InputRestrictions& restrictions = {});
    const InputRestrictions& GetRestrictions() const { return restrictions_; }

    // The appearance only maps coordinates, so it may change while a tile is open, as long as each
    // of the tile's sample pipelines sees one appearance from start to end.
    void SetAppearance(const Appearance& appearance) { appearance_ = appearance; }
    const Appearance& GetAppearance() const { return appearance_; }

    // Resilient: damaged packets and passes are dropped. Fussy: passes are checked and dropped, but
    // a damaged packet fails the frame. Fast: passes are not checked.
    void SetResilient(bool sopEverywhere) { SetMode(true, false, sopEverywhere); }
    void SetFussy() { SetMode(false, true, false); }
    void SetFast() { SetMode(false, false, false); }
    void AugmentBufferThreshold(std::int64_t bytes) { codeBuffers_.RaiseThreshold(bytes); }

    // The image as it appears; `component` counts from the first that is seen.

    int GetNumComponents() const { return restrictions_.Components; }
    int GetBitDepth(int component) const { return Apparent(component).BitDepth; }
    bool GetSigned(int component) const { return Apparent(component).Signed; }
    Size GetSubsampling(int component) const;
    Point GetRegistration(int component) const;
    Rect GetComponentDims(int component) const;
    Rect GetValidTiles() const;
    Rect GetTileDims(int component, Point tile) const;
    std::optional<Point> FindTile(int component, Point sample) const;
    // From a component's samples to the real canvas.
    Rect MapRegion(int component, const Rect& region) const;

    // Null for a tile that is done with or outside the region. Tile::Close hands it back.
    Tile* OpenTile(Point index);

    int GetMinDwtLevels() const;
    int GetMaxLayers() const { return maxLayers_; }  // Of the tiles built so far.
    int GetTilePartCount() const { return tilePartCount_; }
    std::int64_t GetTotalBytes() const;
    Profile GetProfile() const { return profile_; }
    J2kStatus GetFirstPacketError() const { return firstPacketError_; }

    CommentSegment& AddComment() { return comments_.emplace_back(); }
    // Adds a comment for each of the two that is not empty.
    void AddOptionComments(ByteSpan bytes, std::string_view text);
    const CommentSegment* FindComment(CommentType type) const;

    // Encoder.

    // Lets the block coder skip, and the codestream drop, passes that will not fit this many bytes.
    void AttachSlopeHistogram(std::int64_t targetBytes);
    void SetMinimumSlope(int slope) { minimumSlope_ = slope; }
    int GetSlopeThreshold() const;

    bool ReadyForFlush();
    // Writes all that can be written, and EOC after the last of it. Each span is empty or has an
    // entry for each layer: going in, the size that the codestream may have up to that layer or the
    // layer's slope threshold (0 for none); coming out, the result. A value that differs from the
    // last result takes the place of what an earlier call gave: a new target that of a threshold
    // too, unless a new threshold comes with it.
    // `slack` is the share of a target that may stay unused. Several layers wait for the whole
    // image. Targets leave out PLT segments and the headers of tile-parts that are split off.
    void Flush(std::span<std::int64_t> layerBytes, std::span<std::uint16_t> thresholds,
               float slack = 0);
    bool HasOverflowed() const { return sink_.HasOverflowed(); }
    PacketSize MeasureLayer(const LayerTrial& trial);

    // For tiles and their parts.

    const ImageComponent& GetImageComponent(int index) const { return components_[index]; }
    int GetTileCount() const { return static_cast<int>(tiles_.size()); }
    TilePartDirectory& GetTileParts() { return tileParts_; }
    ByteSink& GetSink() { return sink_; }
    CodeBufferServer& GetCodeBuffers() { return codeBuffers_; }
    CodeBlockNodeServer& GetBlockNodes() { return blockNodes_; }
    PrecinctServer& GetPrecincts() { return precincts_; }
    CodeBlockBuffer& GetBlockBuffer() { return block_; }
    std::vector<Contribution>& GetContributions() { return contributions_; }
    LevelPrecinctList& GetLevelList(int reduction, int component);
    // None for a layer beyond those allocated, whose packets are empty.
    std::optional<int> GetLayerThreshold(int layer) const;
    bool IsResilient() const { return block_.Resilient; }
    bool ExpectsSopEverywhere() const { return sopEverywhere_; }

    // The sampling of some component rules out the orders that follow positions (B.12.1.3).
    bool AllowsOrder(int order) const;
    // Decoder: of the main header's progressions, those that some tile could follow to a packet.
    ProgressionList GetMainProgressions();
    // What the main header says of a whole tile, and of a component, for all the tiles that share
    // it.
    const TileStyle& GetMainTileStyle();
    const CodingStyle& GetMainCodingStyle(int component);
    void RetireTile(int index);
    // The codestream breaks a rule of this profile, and so of any stricter one.
    void RuleOutProfile(Profile profile);
    void NoteLayers(int layers) { maxLayers_ = std::max(maxLayers_, layers); }
    void NoteTilePart(int tile);
    void NotePacketError(J2kStatus error);
    void NoteCodedBlock(const CodeBlockBuffer& block);
    void NoteBytesWritten(int layer, std::int64_t bytes);

private:
    struct TileEntry {
        std::unique_ptr<Tile> Live;
        bool Retired = false;
    };

    struct Layer {
        std::int64_t RequestedTarget = 0;
        int GivenThreshold = 0;  // 0: one is searched for.
        std::int64_t Target = 0;
        std::int64_t Bytes = 0;
        int Threshold = 0;
        // What the last flush handed back, which the next one may be given again.
        std::int64_t ReportedBytes = 0;
        int ReportedThreshold = 0;
    };

    Codestream(bool decoding, const CodestreamOptions& options)
        : decoding_(decoding), options_(options) {}

    void Create();
    void AttachCodingParameters(int tile);
    void ReadMainHeader(ByteSpan data, ByteSource& source);
    void ForgetOutdatedMainStyles();
    Tile* CreateTile(Point index);
    void SetMode(bool resilient, bool fussy, bool sopEverywhere);
    const ImageComponent& Apparent(int component) const;
    Size GetSpacing(int component) const;

    void SetUpLayers(std::span<const std::int64_t> targets,
                     std::span<const std::uint16_t> thresholds);
    void WriteMainHeader(ByteSink& sink);
    void Write();
    bool WriteTileParts();

    void AllocateLayers(bool complete, float slack);
    void EstimateOverhead();
    void FillMissingTargets();
    int FindThreshold(int layer, int end, std::int64_t limit, std::int64_t enough);
    std::int64_t GetSpareBytes(int layer, std::int64_t room, std::int64_t written,
                               float slack) const;
    std::int64_t MeasureHeaders();
    std::int64_t MeasureEmptyLayers(int layer) const;
    bool IsFirstComponentReversible() const;
    void TrimAllCodeBlocks();

    const bool decoding_;
    const CodestreamOptions options_;
    SizParams params_;
    std::deque<CommentSegment> comments_;
    Rect image_;
    std::vector<ImageComponent> components_;
    Grid tileGrid_;
    Rect tileRange_;
    InputRestrictions restrictions_;
    Appearance appearance_;
    Profile profile_ = kUnrestricted;
    bool powerOfTwoSampling_ = true;
    std::optional<std::vector<Progression>> mainProgressions_;
    std::uint64_t mainStylesRevision_ = 0;
    std::optional<TileStyle> mainTileStyle_;
    std::vector<std::unique_ptr<const CodingStyle>> mainStyles_;
    int maxLayers_ = 1;
    int tilePartCount_ = 0;

    TilePartDirectory tileParts_;
    std::vector<Contribution> contributions_;  // Of the packet being read.
    bool sopEverywhere_ = false;
    J2kStatus firstPacketError_ = J2kStatus::Ok;

    ByteSink sink_;
    std::vector<Layer> layers_;
    bool mainHeaderMeasured_ = false;
    bool mainHeaderWritten_ = false;
    bool ended_ = false;
    std::int64_t headerBytes_ = 0;
    std::int64_t layerOverhead_ = 0;
    std::unique_ptr<SlopeHistogram> histogram_;
    int minimumSlope_ = 0;

    // Tiles come last: as they go, they hand their memory back to the rest.
    CodeBlockBuffer block_;
    CodeBufferServer codeBuffers_;
    CodeBlockNodeServer blockNodes_;
    PrecinctServer precincts_{codeBuffers_};
    std::vector<LevelPrecinctList> levelLists_;  // From the lowest resolution up.
    std::vector<TileEntry> tiles_;
};

}  // namespace j2k
