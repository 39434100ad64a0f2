// Creating a codestream, reading its main header, and the life of its tiles.
#include "j2k/codestream/codestream.h"

#include <algorithm>

namespace j2k {
namespace {

constexpr int kMaxTiles = 65535;

}  // namespace

std::unique_ptr<Codestream> Codestream::CreateForInput(ByteSpan data,
                                                       const CodestreamOptions& options) {
    ByteSource source(data);
    Require(source.ReadField(kMarkerBytes) == kSOC, J2kStatus::NotACodestream);
    std::unique_ptr<Codestream> codestream(new Codestream(true, options));
    MarkerSegment siz;
    Require(siz.Read(source) && codestream->params_.ReadMarkerSegment(siz, kMainHeader, 0),
            J2kStatus::MarkerRejected);
    codestream->Create();
    codestream->ReadMainHeader(data, source);
    return codestream;
}

std::unique_ptr<Codestream> Codestream::CreateForOutput(const SizParams& siz,
                                                        std::span<std::uint8_t> output,
                                                        const CodestreamOptions& options) {
    std::unique_ptr<Codestream> codestream(new Codestream(false, options));
    codestream->sink_ = ByteSink(output);
    codestream->params_.CopyTree(siz);
    codestream->Create();
    // The caller may give any tile values of its own.
    for (int tile = 0; tile < codestream->GetTileCount(); ++tile) {
        codestream->AttachCodingParameters(tile);
    }

    const int count = codestream->GetNumComponents();
    codestream->levelLists_ = std::vector<LevelPrecinctList>((kMaxLevels + 1) * count);
    for (int reduction = 0; reduction <= kMaxLevels; ++reduction) {
        for (int c = 0; c < count; ++c) {
            codestream->GetLevelList(reduction, c)
                .Setup(codestream->image_, codestream->components_[c].Subsampling, reduction);
        }
    }
    return codestream;
}

void Codestream::Create() {
    using namespace param;
    params_.Finalize();
    profile_ = static_cast<Profile>(*params_.GetInt(Rsiz));
    const Point origin = *params_.GetPair<Point>(XYOsiz);
    const Point extent = *params_.GetPair<Point>(XYsiz);
    image_ = Rect::FromEdges(origin.Y, origin.X, extent.Y, extent.X);
    tileGrid_ = {*params_.GetPair<Point>(XYTOsiz), *params_.GetPair<Size>(XYTsiz)};
    tileRange_ = CellRange(tileGrid_, image_);
    Require(tileRange_.Area() <= kMaxTiles && params_.GetComponentCount() > 0,
            J2kStatus::InvalidParameters);
    Require(params_.GetComponentCount() <= options_.ComponentLimit, J2kStatus::InvalidParameters);
    tiles_.resize(tileRange_.Area());

    for (int c = 0; c < params_.GetComponentCount(); ++c) {
        const auto depth = params_.GetInt(Ssiz_value, c);
        const auto isSigned = params_.GetBool(Ssiz_signe, c);
        Require(depth && isSigned, J2kStatus::InvalidParameters);
        components_.push_back({*depth, *isSigned, *params_.GetPair<Size>(XYRsiz, c)});
        const Size factors = components_.back().Subsampling;
        powerOfTwoSampling_ &= IsPowerOfTwo(factors.Height) && IsPowerOfTwo(factors.Width);
    }

    AttachCodingParameters(kMainHeader);
    params_.Attach<CrgParams>();
    params_.Attach<TlmParams>();
    ApplyInputRestrictions();
}

void Codestream::AttachCodingParameters(int tile) {
    for (int c = kAllComponents; c < std::ssize(components_); ++c) {
        params_.Attach<CodParams>(tile, c);
        params_.Attach<QcdParams>(tile, c);
        params_.Attach<RgnParams>(tile, c);
    }
    params_.Attach<PocParams>(tile);
    params_.Attach<OrgParams>(tile);
}

bool Codestream::AllowsOrder(int order) const {
    return powerOfTwoSampling_ || (order != kRPCL && order != kPCRL);
}

// Every tile without progressions of its own would go through all the records, which are many if
// a few bytes of each tile must not buy a second. They are read by now, and change no more.
ProgressionList Codestream::GetMainProgressions() {
    if (!mainProgressions_) {
        // Those that must be refused when a tile reaches them stay.
        mainProgressions_ =
            params_.FindClass<PocParams>()->GetProgressions().ListThoseThatOrderPackets(
                GetNumComponents(), [&](const Progression& p) { return !AllowsOrder(p.Order); });
    }
    return ProgressionList(*mainProgressions_);
}

// A few bytes can claim thousands of tiles, which must not each read the same values again.
const TileStyle& Codestream::GetMainTileStyle() {
    ForgetOutdatedMainStyles();
    if (!mainTileStyle_) mainTileStyle_.emplace(params_, kMainHeader);
    return *mainTileStyle_;
}

const CodingStyle& Codestream::GetMainCodingStyle(int component) {
    ForgetOutdatedMainStyles();
    std::unique_ptr<const CodingStyle>& style = mainStyles_[component];
    if (!style) {
        style = std::make_unique<const CodingStyle>(params_, kMainHeader, component,
                                                    components_[component].BitDepth, IsDecoding());
    }
    return *style;
}

void Codestream::ForgetOutdatedMainStyles() {
    if (!mainStyles_.empty() && mainStylesRevision_ == params_.GetMainHeaderRevision()) return;
    mainStylesRevision_ = params_.GetMainHeaderRevision();
    mainTileStyle_.reset();
    mainStyles_ = std::vector<std::unique_ptr<const CodingStyle>>(components_.size());
}

void Codestream::ReadMainHeader(ByteSpan data, ByteSource& source) {
    PackedHeaderList ppm;
    TilePartIndex index;
    MarkerSegment segment;
    while (segment.Read(source) && segment.GetCode() != kSOT) {
        switch (segment.GetCode()) {
        case kPPM:
            Require(!options_.PrecinctDataNotFromPackets, J2kStatus::CorruptStream);
            RuleOutProfile(kProfile0);
            ppm.AddSegment(segment);
            break;
        case kTLM:
            if (options_.IndexTileParts) index.AddSegment(segment);
            break;
        case kCOM:
            if (auto comment = CommentSegment::Read(segment.GetData())) {
                AddComment() = std::move(*comment);
            }
            break;
        default: params_.ReadMarkerSegment(segment, kMainHeader, 0);
        }
    }

    std::size_t firstTilePart = data.size();
    if (segment.GetCode() == kSOT) {
        firstTilePart = source.GetPosition() - kSotBytes;
    } else {
        // The frame was cut before its first tile. Defaults stand in for what is missing.
        Require(source.IsExhausted(), J2kStatus::CorruptStream);
        params_.FindClass<CodParams>()->Finalize();
        for (int c = 0; c < std::ssize(components_); ++c) {
            params_.Find<QcdParams>(kMainHeader, c)->Finalize();
        }
    }
    // PPM headers are dealt out in stream order, which rules out going straight to a tile.
    if (!ppm.IsPresent()) index.Parse(firstTilePart);
    tileParts_ =
        TilePartDirectory(data, firstTilePart, GetTileCount(), std::move(ppm), std::move(index));
}

Tile* Codestream::OpenTile(Point index) {
    index = appearance_.MapPointToReal(index);
    if (!tileRange_.Contains(index)) return nullptr;
    const TileEntry& entry = tiles_[tileRange_.IndexOf(index)];
    Tile* tile = entry.Live || entry.Retired ? entry.Live.get() : CreateTile(index);
    if (!tile || tile->IsClosed()) return nullptr;
    // What no segment can hold is refused before a tile is coded, and is not taken for another
    // fault of the parameters. Each flush measures again what it writes.
    if (!decoding_ && !mainHeaderMeasured_) {
        ByteSink counter;
        WriteMainHeader(counter);
        mainHeaderMeasured_ = true;
    }
    try {
        if (tile->NeedsOpening()) tile->Open();
    } catch (const std::logic_error&) {
        throw CodecError{J2kStatus::TileCreateFailed};
    }
    tile->RegisterRegion();
    return tile;
}

Tile* Codestream::CreateTile(Point index) {
    const Rect rect = tileGrid_.CellRect(index, image_);
    if (decoding_ && !options_.KeepTiles && !options_.Persistent &&
        !RectanglesOverlap(rect, *restrictions_.Region)) {
        return nullptr;
    }
    const int number = tileRange_.IndexOf(index);
    tiles_[number].Live = std::make_unique<Tile>(*this, number, rect);
    return tiles_[number].Live.get();
}

void Codestream::RetireTile(int index) {
    if (options_.KeepTiles) return;
    TileEntry& entry = tiles_[index];
    const bool keep = entry.Live->Keep;
    // A decoder may build a kept tile again; an encoder has written it, and is done with it.
    entry.Retired = !keep || !decoding_;
    entry.Live.reset();
    if (!keep) params_.RemoveTile(index);
}

void Codestream::SetMode(bool resilient, bool fussy, bool sopEverywhere) {
    block_.Resilient = resilient;
    block_.Fussy = fussy;
    sopEverywhere_ = sopEverywhere;
}

void Codestream::AddOptionComments(ByteSpan bytes, std::string_view text) {
    const ByteSpan latin(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!bytes.empty()) AddComment().Set(bytes, CommentType::Bytes);
    if (!latin.empty()) AddComment().Set(latin, CommentType::LatinText);
}

const CommentSegment* Codestream::FindComment(CommentType type) const {
    const auto found = std::ranges::find(comments_, type, &CommentSegment::GetType);
    return found == comments_.end() ? nullptr : &*found;
}

std::int64_t Codestream::GetTotalBytes() const {
    return decoding_ ? static_cast<std::int64_t>(tileParts_.GetPosition()) : sink_.GetCount();
}

void Codestream::RuleOutProfile(Profile profile) {
    if (profile_ <= profile) profile_ = kProfileBroken;
}

// The strictest profile wants the first tile-parts of all tiles in order, before any other.
void Codestream::NoteTilePart(int tile) {
    if (tilePartCount_ < GetTileCount() && tile != tilePartCount_) RuleOutProfile(kProfile0);
    ++tilePartCount_;
}

void Codestream::NotePacketError(J2kStatus error) {
    if (firstPacketError_ == J2kStatus::Ok) firstPacketError_ = error;
}

}  // namespace j2k
