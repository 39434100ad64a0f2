// Serves the rows of the encoder's bitmap as rows of components: gray, or R, G and B.
#pragma once

#include "j2k/codestream/params/param_object.h"
#include "j2k/pipeline/bitmap/bitmap_layout.h"
#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

class InputImage {
public:
    // Refuses a depth that has no layout, and a size or stride that describes no bitmap. It reads
    // no pixel and allocates nothing yet.
    InputImage(const std::uint8_t* bitmap, const J2kFrameParams& params);

    Size GetSize() const { return layout_.GetPicture(); }
    int GetComponentCount() const { return components_; }
    int GetPrecision() const { return precision_; }
    // In bits.
    std::int64_t GetRawSize() const { return GetSize().Area() * precision_ * components_; }

    // Enters the components in the SIZ parameters.
    void Describe(ParamObject& siz) const;

    // Fills `line` with a component's samples from `position` on. A row is unpacked once, however
    // many columns of tiles and components then ask for it.
    void GetLine(int component, Point position, const SampleLine& line);

private:
    void Unpack(const std::uint8_t* row);

    const std::uint8_t* bitmap_;
    int components_;
    int precision_;
    BitmapLayout layout_;
    int unpackedLine_ = -1;
    AlignedArray<std::uint8_t> planes_;
    AlignedArray<std::uint16_t> words_;
};

}  // namespace j2k
