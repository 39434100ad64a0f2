// The working record of one code-block, handed from the packet layer to the block coder and back.
//
// A codestream owns exactly one, lent out between Subband::OpenBlock and Subband::CloseBlock. Its
// arrays only grow, so after the first few blocks nothing is allocated.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "j2k/codestream/aligned_array.h"
#include "j2k/codestream/geometry.h"

namespace j2k {

class Precinct;
struct TagNode;

// The code-block style bits (Table A.19).
enum BlockStyle : int {
    kBypass = 0x01,
    kResetContexts = 0x02,
    kTerminateEachPass = 0x04,
    kVerticallyCausal = 0x08,
    kPredictableTermination = 0x10,
    kSegmentationSymbols = 0x20,
    kAllBlockStyles = 0x3F,
};

inline constexpr int kMaxBlockArea = 4096;

// Coefficients are sign-magnitude words whose bit-plane Kmax - 1 lies at bit 30.
inline constexpr std::uint32_t kSignBit = 0x80000000;
inline constexpr int kMagnitudeBits = 31;

// The first bit-plane has a cleanup pass only; each further one has three passes.
constexpr int PassesOfPlanes(int planes) {
    return planes > 0 ? 3 * planes - 2 : 0;
}

inline constexpr int kMaxBlockPasses = PassesOfPlanes(kMagnitudeBits);

// With the bypass style, the passes that are arithmetically coded before the first raw one (D.6).
inline constexpr int kPassesBeforeBypass = 10;

// How many of the `remaining` passes from `pass` on belong to one codeword segment (Table D.9).
constexpr int PassesInSegment(int style, int pass, int remaining) {
    if (style & kTerminateEachPass) return 1;
    if (!(style & kBypass)) return remaining;
    if (pass < kPassesBeforeBypass) return std::min(remaining, kPassesBeforeBypass - pass);
    return std::min(remaining, (pass - kPassesBeforeBypass) % 3 == 0 ? 2 : 1);
}

// One bit for each sample of some adjacent columns of a stripe, in the order of the scan.
using ScanMask = std::size_t;

// What the block coder knows of the samples that one ScanMask covers.
struct SampleGroup {
    ScanMask Inside;       // Part of the block.
    ScanMask Significant;  // A 1 of the magnitude has been coded.
    ScanMask Neighboured;  // One of the eight neighbours is significant.
    ScanMask Visited;      // Coded in the significance pass of this bit-plane.
    ScanMask Refined;      // Coded in an earlier refinement pass.
};

class CodeBlockBuffer {
public:
    Orientation GetOrientation() const { return orientation_; }
    void SetOrientation(Orientation orientation) { orientation_ = orientation; }
    int GetStyle() const { return style_; }
    void SetStyle(int style) { style_ = style; }

    // The block clipped to its subband: at most 1024 a side and 4096 samples.
    Size GetSize() const { return size_; }
    void SetSize(Size size) { size_ = size; }

    // The part of the block that is wanted, relative to its first sample.
    Rect GetRegion() const { return region_; }
    void SetRegion(const Rect& region) { region_ = region; }

    // How the region appears in the rows of the sample pipeline.
    bool GetTranspose() const { return transpose_; }
    void SetTranspose(bool transpose) { transpose_ = transpose; }
    bool GetVFlip() const { return verticalFlip_; }
    void SetVFlip(bool flip) { verticalFlip_ = flip; }
    bool GetHFlip() const { return horizontalFlip_; }
    void SetHFlip(bool flip) { horizontalFlip_ = flip; }

    int GetKmax() const { return kmax_; }
    void SetKmax(int kmax) { kmax_ = kmax; }
    int GetMissingMsbs() const { return missingMsbs_; }
    void SetMissingMsbs(int planes) { missingMsbs_ = planes; }
    int GetPassCount() const { return passes_; }
    void SetPassCount(int passes) { passes_ = passes; }

    // Bytes of each pass. When decoding, a segment's first pass carries the bytes of all of them.
    std::uint32_t* PassLengths() const { return passLengths_.Data(); }
    // Encoder: the log slope of each pass, 0 where it is no truncation point. Decoder: the
    // complement of the layer index at the last pass of each layer, 0 elsewhere.
    std::uint16_t* PassSlopes() const { return passSlopes_.Data(); }
    // The passes' code bytes, back to back. The byte in front of them may be written too.
    std::uint8_t* Bytes() const { return bytes_.Data() + 1; }
    // Row after row, without gaps, for a whole number of four-row stripes.
    std::uint32_t* Samples() const { return samples_.Data(); }
    std::uint32_t* ContextWords() const { return contextWords_.Data(); }
    SampleGroup* Groups() const { return groups_.Data(); }

    int GetPassCapacity() const { return static_cast<int>(passSlopes_.Capacity()); }
    int GetByteCapacity() const { return std::max(static_cast<int>(bytes_.Capacity()) - 1, 0); }

    // Growing loses an array's contents, unless `keep` is set.
    void ReservePasses(int count) {
        passLengths_.Reserve(count);
        passSlopes_.Reserve(count);
    }
    void ReserveBytes(int count, bool keep) {
        bytes_.Reserve(count + 1, keep ? bytes_.Capacity() : 0);
    }
    // Moves the bytes to a larger array. Returns the old one, for pointers into it to follow.
    AlignedArray<std::uint8_t> GrowBytes(int count) {
        AlignedArray<std::uint8_t> other;
        other.Reserve(count + 1);
        std::copy_n(bytes_.Data(), bytes_.Capacity(), other.Data());
        std::swap(bytes_, other);
        return other;
    }
    void ReserveSamples(int count) { samples_.Reserve(count); }
    void ReserveContextWords(int count) { contextWords_.Reserve(count); }
    void ReserveGroups(int count) { groups_.Reserve(count); }

    // Copies out and in, of one entry for each pass held. Each returns the count copied.
    int GetPassLengths(std::uint32_t* out) const { return Copy(PassLengths(), passes_, out); }
    int SetPassLengths(const std::uint32_t* in) { return Copy(in, passes_, PassLengths()); }
    int GetPassSlopes(std::uint32_t* out) const { return Copy(PassSlopes(), passes_, out); }
    int SetPassSlopes(const std::uint32_t* in) { return Copy(in, passes_, PassSlopes()); }
    int GetBytes(std::uint8_t* out, int count) const { return Copy(Bytes(), count, out); }
    int SetBytes(const std::uint8_t* in, int count) { return Copy(in, count, Bytes()); }

    // The codestream's decoding modes. Either makes the block decoder check what it can.
    bool Resilient = false;
    bool Fussy = false;

    bool Incomplete = false;  // The block decoder found damage and dropped passes.
    bool Overflow = false;    // A reversible region of interest needs more bits than a word has.

    // Where the open block's compressed data lives.
    Precinct* Owner = nullptr;
    TagNode* Leaf = nullptr;

private:
    template <class From, class To>
    static int Copy(const From* from, int count, To* to) {
        return static_cast<int>(std::copy_n(from, count, to) - to);
    }

    Size size_;
    Rect region_;
    bool transpose_ = false;
    bool verticalFlip_ = false;
    bool horizontalFlip_ = false;
    int style_ = 0;
    Orientation orientation_ = Orientation::LL;
    int kmax_ = 0;
    int missingMsbs_ = 0;
    int passes_ = 0;
    AlignedArray<std::uint32_t> passLengths_;
    AlignedArray<std::uint16_t> passSlopes_;
    AlignedArray<std::uint8_t> bytes_;
    AlignedArray<std::uint32_t> samples_;
    AlignedArray<std::uint32_t> contextWords_;
    AlignedArray<SampleGroup> groups_;
};

}  // namespace j2k
