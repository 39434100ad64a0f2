/*
 * Collects pieces of rows for each component and writes a picture line once all components can
 * supply it. PutLine queues a piece in its ComponentRows and then writes as many lines as have
 * become ready. Each line is up-sampled, converted in colour if the constructor kept a converter,
 * and passed to the BitmapWriter. nextLine_ counts the lines written, and Finish succeeds only
 * when it has reached the picture's height.
 */
#include "j2k/pipeline/bitmap/output_image.h"

#include <algorithm>

#include "j2k/pipeline/colour/mct.h"

namespace j2k {
namespace {

BitmapLayout ChooseLayout(const J2kFrameParams& params, const ComponentInfoList& components) {
    const int count = static_cast<int>(components.size());
    Require(count <= kMaxBitmapComponents, J2kStatus::InvalidParameters);
    for (const ComponentInfo& component : components) {
        Require(component.Precision <= kMaxBitmapPrecision, J2kStatus::UnsupportedBitDepth);
    }
    // Depth matters only for a lone component: 12-bit gray gives Packed12, while three components
    // of 12 bits are reduced to bytes.
    const PixelFormat format = params.OutputFourCC == kFourCCUyvy
                                   ? PixelFormat::Uyvy
                                   : FormatOf(count, components[0].Precision);
    const BitmapLayout layout(params, format, count, components[0].Dims.GetSize());
    // A first component that is sub-sampled says little about the size of the others.
    for (const ComponentInfo& component : components) {
        Require(component.Dims.Width <= params.Width && component.Dims.Height <= layout.GetRows(),
                J2kStatus::InvalidParameters);
    }
    return layout;
}

}  // namespace

// An empty first component makes the height 0, so that PutLine ignores its input and Finish blanks
// the whole bitmap.
OutputImage::OutputImage(std::uint8_t* bitmap, const J2kFrameParams& params,
                         const ComponentInfoList& components, const ColourSpecInfo& colour)
    : writer_(bitmap, ChooseLayout(params, components)),
      height_(components[0].Dims.IsEmpty() ? 0 : components[0].Dims.Height) {
    components_.reserve(components.size());
    for (const ComponentInfo& component : components) {
        components_.emplace_back(component, components[0]);
    }

    if (colour.HasEnumColourSpace && components.size() == converted_.size() &&
        params.OutputFourCC != kFourCCUyvy) {
        ColourConverter converter(colour);
        // ConvertColour passes exactly three lines to the converter, so unless the ICT is used, a
        // converter with another number of channels is dropped.
        if (converter.UsesIct() || (converter.GetChannels() == 3 && converter.IsEffective())) {
            converter_ = std::move(converter);
        }
    }
}

void OutputImage::PutLine(int component, const SampleLine& piece) {
    if (nextLine_ == height_) return;
    components_[component].Append(piece);
    // One piece can release several lines: a row of a component with twice the vertical spacing
    // serves two. Reach can be asked again for the same line, so stopping at the first component
    // that is not ready does no harm.
    const auto isReady = [&](ComponentRows& rows) { return rows.Reach(nextLine_); };
    while (nextLine_ < height_ && std::ranges::all_of(components_, isReady)) WriteNextLine();
}

void OutputImage::Finish() {
    // If lines are still missing, this fails before the other rows are blanked.
    Require(nextLine_ == height_, J2kStatus::CorruptStream);
    writer_.BlankOtherRows();
}

void OutputImage::WriteNextLine() {
    std::array<ComponentLine, kMaxBitmapComponents> line;
    for (std::size_t c = 0; c < components_.size(); ++c) {
        const ComponentInfo& info = components_[c].GetInfo();
        line[c] = {components_[c].UpsampleLine(), info.Precision, info.Signed};
    }
    if (converter_) ConvertColour(std::span(line).first<3>());
    writer_.WriteLine(nextLine_++, std::span(line).first(components_.size()));
}

// Works on copies, since a row may serve the next line as well.
void OutputImage::ConvertColour(std::span<ComponentLine, 3> line) {
    const bool ict = converter_->UsesIct();
    // Integers mix only if they are all on one scale.
    const bool integers = std::ranges::all_of(line, [&](const ComponentLine& component) {
        return IsInteger(component.Samples.GetKind()) && component.Precision == line[0].Precision;
    });
    for (std::size_t c = 0; c < line.size(); ++c) {
        // The ICT runs on integers if they share a scale and on floats otherwise. Any other
        // conversion runs in fixed point, held in 32 bits.
        const SampleKind kind = ict && !integers ? SampleKind::Float : SampleKind::Int32;
        const SampleLine copy = converted_[c].GetLine(line[c].Samples.GetWidth(), kind);
        (ict ? ConvertLine : LineToFixedPoint)(line[c].Samples, copy, line[c].Precision);
        line[c].Samples = copy;
    }
    if (ict) return InverseMct(line[0].Samples, line[1].Samples, line[2].Samples, true);

    converter_->Apply(line[0].Samples, line[1].Samples, line[2].Samples);
    for (ComponentLine& component : line) {
        // Integers of one precision return to their own scale. Other lines stay in fixed point,
        // and the new Precision tells the writer how many bits to reduce from.
        if (integers) {
            LineFromFixedPoint(component.Samples, component.Precision);
        } else {
            component.Precision = kFractionBits;
        }
    }
}

}  // namespace j2k
