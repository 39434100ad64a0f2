// The image and tile size (SIZ, A.5.1), and the root of a parameter store.
#pragma once

#include <span>

#include "j2k/codestream/params/param_object.h"

namespace j2k {

// The values of Rsiz in the store, which are not those of the segment.
enum Profile : int { kProfile0, kProfile1, kUnrestricted, kProfileBroken };

inline constexpr int kMaxComponents = 16384;
inline constexpr int kMaxBitDepth = 38;
inline constexpr int kMaxSubsampling = 255;

class SizParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::SIZ;

    SizParams();

    // Works out the geometry from whichever of the extent, the components' sizes and their
    // sub-sampling was given, and refuses contradictions.
    void Finalize() override;
    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
    bool ReadSegment(ByteSource& body) override;
    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;

private:
    void FinalizeComponents();
    void FinalizeTiles();
    Point OriginShift() const;
};

// The smallest extent of the canvas along one axis that gives every component its size under some
// sub-sampling factor.
std::optional<int> FitCanvasExtent(std::span<const int> sizes, int offset);

// Fails as invalid parameters if the result does not fit an int.
int LeastCommonMultiple(std::int64_t a, std::int64_t b);

}  // namespace j2k
