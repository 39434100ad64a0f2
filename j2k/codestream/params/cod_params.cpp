/*
 * Holds the coding style of all components or of a single one, and converts it to and from COD and
 * COC segments. ReadSegment and WriteSegment handle the fields that apply to all components and
 * leave the rest to ReadComponentStyle and WriteComponentStyle, which must agree on the order of
 * bytes. Finalize settles the values left open, and CopyFrom carries a style over to a transposed,
 * flipped or reduced codestream. Precinct sizes are recorded by reduction, 0 being the full
 * resolution, whereas segments list them from the lowest resolution up.
 */
#include "j2k/codestream/params/cod_params.h"

#include <algorithm>

#include "j2k/codestream/error.h"
#include "j2k/codestream/packets/code_block_buffer.h"
#include "j2k/codestream/params/siz_params.h"
#include "j2k/codestream/wavelet_kernel.h"

namespace j2k {
namespace {

using namespace param;

// The bits of Scod.
constexpr int kPrecinctsGiven = 0x01;
constexpr int kUseSop = 0x02;
constexpr int kUseEph = 0x04;

// Scod, the progression order, two bytes of layer count and the colour transform. A segment for
// one component has only the style byte in their place.
constexpr int kCodFixedBytes = 5;
constexpr int kComponentStyleBytes = 5;
constexpr int kMinBlockExponent = 2;
constexpr int kMaxBlockExponent = 10;
constexpr int kMaxPrecinctExponent = ExactLog2(kMaxPrecinctSide);

constexpr int kDefaultLevels = 5;
constexpr int kDefaultBlockSide = 64;

// A field that the store cannot hold, or that belongs to another part of the standard, would be
// decoded as something else.
int ReadAtMost(ByteSource& body, int limit) {
    const int value = body.ReadByte();
    Require(value <= limit, J2kStatus::MarkerRejected);
    return value;
}

// A segment gives the side of a block or precinct, which must be 2^low to 2^high, by its exponent.
int SideExponent(int side, int low, int high) {
    // Only a power of two has an exact exponent, so this test comes before ExactLog2.
    Require(IsPowerOfTwo(side), J2kStatus::InvalidParameters);
    return Writable(ExactLog2(side), low, high);
}

}  // namespace

CodParams::CodParams()
    : ParamObject(kClass, {&SGcod_ColorTrans, &SGcod_Layers, &Scod_SOP, &Scod_EPH, &SGcod_Porder,
                           &Scod_ALB, &SPcod_DecompLevels, &Srev, &SPcod_Wavelet, &Scod_Precincts,
                           &SPcod_Precincts, &SPcod_XYBlock, &SPcod_ACModes}) {}

Size CodParams::GetPrecinctSize(int reduction) const {
    if (!IsOn(Scod_Precincts)) return {kMaxPrecinctSide, kMaxPrecinctSide};
    return GetPair<Size>(SPcod_Precincts, reduction).value_or(Size{});
}

// The least common multiple, along one axis (field 0 is vertical), of the precinct sides of all
// resolutions, measured on the reference grid. Only objects for a single component count, as the
// subsampling factor is looked up by component.
int CodParams::PrecinctPeriod(int field) {
    int period = 1;
    ForEachHeaded([&](const ParamObject& object) {
        const auto& cod = static_cast<const CodParams&>(object);
        if (cod.GetComponent() == kAllComponents) return;
        const std::int64_t factor = Root().GetInt(XYRsiz, cod.GetComponent(), field).value_or(1);
        for (int reduction = 0; reduction <= std::min(cod.GetLevels(), kMaxLevels); ++reduction) {
            const Size size = cod.GetPrecinctSize(reduction);
            // The lower limit keeps a zero side out of the multiple.
            const int side = std::clamp(field == 0 ? size.Height : size.Width, 1, kMaxPrecinctSide);
            // A sample at reduction r spans 2^r samples of the component. With factor 2, side 128
            // and reduction 1, the precinct covers 2 * 128 << 1 = 512 grid units.
            period = LeastCommonMultiple(period, factor * side << reduction);
        }
    });
    return period;
}

void CodParams::Finalize() {
    SetDefault(SGcod_Layers, 1);
    SetDefault(Scod_SOP, false);
    SetDefault(Scod_EPH, false);
    SetDefault(SGcod_Porder, kLRCP);
    SetDefault(SPcod_DecompLevels, kDefaultLevels);
    SetDefault(SPcod_ACModes, 0);
    for (const int field : {0, 1}) {
        SetDefault(Scod_ALB, 0, field);
        SetDefault(SPcod_XYBlock, kDefaultBlockSide, field);
    }

    // An object that chooses its own reversibility does not inherit its kernel.
    const auto reversible = GetInt(Srev, 0, 0, kOwnValue);
    // The flag itself is stored as the kernel number, 1 for the 5/3 filter and 0 for the 9/7. This
    // has to precede the defaults below, which would hide whether the object made its own choice.
    if (reversible && !GetInt(SPcod_Wavelet, 0, 0, kOwnValue)) SetInt(SPcod_Wavelet, *reversible);
    SetDefault(Srev, false);
    // Reads Srev, so that must have its default by now.
    SetDefault(SPcod_Wavelet, IsOn(Srev) ? kReversible53 : kIrreversible97);

    // Left open, the transform is used only if there are exactly kColourComponents components and
    // they match. An explicit choice stands with more components than that, but not with fewer.
    if (!GetBool(SGcod_ColorTrans)) SetBool(SGcod_ColorTrans, SuitsColourTransform());
    if (IsOn(SGcod_ColorTrans) && GetComponentCount() < kColourComponents) {
        SetBool(SGcod_ColorTrans, false);
    }

    // Giving precinct sizes is enough to turn them on, even if the flag was set to false.
    if (CountRecords(SPcod_Precincts, kOwnValue) > 0) SetBool(Scod_Precincts, true);
    SetDefault(Scod_Precincts, false);
}

// The transform combines samples of the first three components at the same place, so they must
// agree in reversibility, Ssiz_value and subsampling. A component without an object of its own is
// judged by this one.
bool CodParams::SuitsColourTransform() const {
    if (GetComponentCount() != kColourComponents) return false;
    const auto traits = [&](int c) {
        const CodParams* cod = Find<CodParams>(GetTile(), c);
        return std::tuple((cod ? cod : this)->IsOn(Srev), Root().GetInt(Ssiz_value, c),
                          Root().GetPair<Size>(XYRsiz, c));
    };
    return traits(0) == traits(1) && traits(0) == traits(2);
}

// Copies only what the source object itself sets, so that inherited values go on being inherited
// in the copy.
void CodParams::CopyFrom(const ParamObject& source, const CopyOptions& options) {
    const auto ownPair = [&](const ParamName& name, int record = 0) {
        const auto pair = source.GetPair<Point>(name, record, kOwnValue);
        return pair && options.Transpose ? pair->Transposed() : pair;
    };
    if (GetComponent() == kAllComponents) {
        for (const ParamName* name : {&SGcod_Layers, &Scod_SOP, &Scod_EPH, &SGcod_Porder}) {
            CopyValue(source, *name);
        }
        if (const auto transform = source.GetBool(SGcod_ColorTrans, 0, 0, kOwnValue)) {
            // Once leading components are skipped, the first three are no longer those that the
            // transform was applied to.
            SetBool(SGcod_ColorTrans, *transform && options.SkipComponents == 0);
        }
        if (const auto anchor = ownPair(Scod_ALB)) {
            // The pair has already been transposed, so the flips apply to the new axes. An anchor
            // of Y 0, X 1 becomes 1, 0 when transposed, and 0, 0 after a vertical flip.
            SetPair(Scod_ALB,
                    Point{anchor->Y ^ options.VerticalFlip, anchor->X ^ options.HorizontalFlip});
        }
    }

    if (const auto levels = source.GetInt(SPcod_DecompLevels, 0, 0, kOwnValue)) {
        SetInt(SPcod_DecompLevels, *levels - options.DiscardLevels);
    }
    for (const ParamName* name : {&Srev, &SPcod_Wavelet, &Scod_Precincts, &SPcod_ACModes}) {
        CopyValue(source, *name);
    }
    if (const auto block = ownPair(SPcod_XYBlock)) SetPair(SPcod_XYBlock, *block);

    // Discarding levels drops the records of the finest resolutions and moves the others down:
    // with 3 records and 1 level discarded, records 1 and 2 become 0 and 1. The loop runs at least
    // once, so record DiscardLevels is asked for even if the source has fewer.
    const int kept = source.CountRecords(SPcod_Precincts, kOwnValue) - options.DiscardLevels;
    for (int record = 0; record < std::max(kept, 1); ++record) {
        const auto size = ownPair(SPcod_Precincts, record + options.DiscardLevels);
        if (size) SetPair(SPcod_Precincts, *size, record);
    }
}

bool CodParams::ReadSegment(ByteSource& body) {
    const bool forAll = GetComponent() == kAllComponents;
    // Checks the fixed part before anything is set: 10 bytes for all components, 6 for one. The
    // precinct bytes cannot be counted yet, as their number depends on the levels.
    if (std::ssize(body.Rest()) < (forAll ? kCodFixedBytes : 1) + kComponentStyleBytes) {
        return false;
    }

    const int style =
        ReadAtMost(body, forAll ? kPrecinctsGiven | kUseSop | kUseEph : kPrecinctsGiven);
    if (forAll) {
        SetBool(Scod_SOP, style & kUseSop);
        SetBool(Scod_EPH, style & kUseEph);
        SetPair(Scod_ALB, Point{});
        SetInt(SGcod_Porder, ReadAtMost(body, kCPRL));
        SetInt(SGcod_Layers, static_cast<int>(body.ReadField(2)));
        SetBool(SGcod_ColorTrans, ReadAtMost(body, 1));
    }
    ReadComponentStyle(body, style & kPrecinctsGiven);
    return true;
}

void CodParams::ReadComponentStyle(ByteSource& body, bool precincts) {
    const int levels = ReadAtMost(body, kMaxLevels);
    SetInt(SPcod_DecompLevels, levels);
    // The segment gives the width, field 1, before the height. Exponents are stored less 2, so a
    // byte of 4 means a side of 1 << 6 = 64.
    for (const int field : {1, 0}) {
        const int exponent =
            kMinBlockExponent + ReadAtMost(body, kMaxBlockExponent - kMinBlockExponent);
        SetInt(SPcod_XYBlock, 1 << exponent, 0, field);
    }
    SetInt(SPcod_ACModes, body.ReadByte());
    // Table A.20: the 5/3 filter is the reversible one, whatever the quantisation style.
    const int transform = ReadAtMost(body, kReversible53);
    SetInt(SPcod_Wavelet, transform);
    SetBool(Srev, transform == kReversible53);

    SetBool(Scod_Precincts, precincts);
    for (int reduction = levels; precincts && reduction >= 0; --reduction) {
        const int exponents = body.ReadByte();
        // ReadSegment's length check leaves these bytes out, so a segment that ends among them is
        // rejected here.
        Require(!body.IsExhausted(), J2kStatus::MarkerRejected);
        // The height is in the upper four bits: 0x76 gives 128 rows by 64 columns.
        SetPair(SPcod_Precincts, Size{1 << (exponents >> 4), 1 << (exponents & 15)}, reduction);
    }
}

bool CodParams::Repeats(const ParamObject& reference) const {
    for (const ParamName* name :
         {&SGcod_ColorTrans, &SGcod_Layers, &Scod_SOP, &Scod_EPH, &SGcod_Porder, &Scod_ALB,
          &SPcod_DecompLevels, &Srev, &SPcod_Wavelet, &SPcod_XYBlock, &SPcod_ACModes,
          &Scod_Precincts}) {
        if (!HasSameRecord(reference, *name)) return false;
    }
    // The levels have been found equal by now, so one count serves both objects. Sizes that are
    // not in use do not matter.
    for (int reduction = 0; IsOn(Scod_Precincts) && reduction <= GetLevels(); ++reduction) {
        if (!HasSameRecord(reference, SPcod_Precincts, reduction)) return false;
    }
    return true;
}

void CodParams::WriteSegment(ByteSink& sink, const ParamObject* reference, int) {
    if (reference && Repeats(*reference)) return;
    const bool forAll = GetComponent() == kAllComponents;
    const bool precincts = IsOn(Scod_Precincts);
    // With precincts given, there is a byte for each resolution, one more than the levels: for all
    // components and 5 levels, 5 + 5 + 6 = 16 bytes.
    BeginOwnSegment(
        sink, kCOD, kCOC,
        (forAll ? kCodFixedBytes : 1) + kComponentStyleBytes + (precincts ? GetLevels() + 1 : 0));
    if (forAll) {
        // ISO/IEC 15444-1 has no bits of Scod for grids off the origin.
        Require(GetPair<Point>(Scod_ALB).value_or(Point{}) == Point{},
                J2kStatus::InvalidParameters);
        sink.PutByte(precincts * kPrecinctsGiven + IsOn(Scod_SOP) * kUseSop +
                     IsOn(Scod_EPH) * kUseEph);
        sink.PutByte(Writable(GetInt(SGcod_Porder).value_or(0), kLRCP, kCPRL));
        // A missing layer count becomes 0, which is outside the permitted range, whereas a missing
        // progression order becomes a valid 0.
        sink.PutWord(Writable(GetInt(SGcod_Layers).value_or(0), 1, kMaxLayers));
        sink.PutByte(IsOn(SGcod_ColorTrans));
    } else {
        sink.PutByte(precincts * kPrecinctsGiven);
    }
    WriteComponentStyle(sink);
}

void CodParams::WriteComponentStyle(ByteSink& sink) const {
    sink.PutByte(Writable(GetLevels(), 0, kMaxLevels));
    const Size block = GetPair<Size>(SPcod_XYBlock).value_or(Size{});
    // Each side may reach 1024 on its own, so the area needs a limit besides those on the
    // exponents.
    Require(block.Area() <= kMaxBlockArea, J2kStatus::InvalidParameters);
    for (const int side : {block.Width, block.Height}) {
        sink.PutByte(SideExponent(side, kMinBlockExponent, kMaxBlockExponent) - kMinBlockExponent);
    }
    sink.PutByte(Writable(GetInt(SPcod_ACModes).value_or(0), 0, kAllBlockStyles));
    // Reversible or not goes with the filter (TileComponent::ReadCodingStyle).
    sink.PutByte(Writable(GetInt(SPcod_Wavelet).value_or(0), kIrreversible97, kReversible53));
    // Counts down because the lowest resolution comes first, in step with ReadComponentStyle.
    for (int reduction = GetLevels(); IsOn(Scod_Precincts) && reduction >= 0; --reduction) {
        const Size size = GetPrecinctSize(reduction);
        sink.PutByte(SideExponent(size.Height, 0, kMaxPrecinctExponent) << 4 |
                     SideExponent(size.Width, 0, kMaxPrecinctExponent));
    }
}

}  // namespace j2k
