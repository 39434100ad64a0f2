// Turns the decoded rows of all columns of tiles into lines of the caller's bitmap. The picture has
// the size of the first component.
#pragma once

#include <array>
#include <optional>

#include "j2k/pipeline/bitmap/bitmap_writer.h"
#include "j2k/pipeline/bitmap/component_rows.h"
#include "j2k/pipeline/colour/colour_converter.h"

namespace j2k {

class OutputImage {
public:
    // Refuses components that have no bitmap layout, or do not fit this bitmap.
    OutputImage(std::uint8_t* bitmap, const J2kFrameParams& params,
                const ComponentInfoList& components, const ColourSpecInfo& colour = {});

    // The next piece of a component's row. A line is written as soon as all that it needs is there.
    void PutLine(int component, const SampleLine& piece);
    // After the last piece.
    void Finish();

private:
    void WriteNextLine();
    void ConvertColour(std::span<ComponentLine, 3> line);

    BitmapWriter writer_;
    int height_;
    int nextLine_ = 0;
    std::vector<ComponentRows> components_;
    std::optional<ColourConverter> converter_;
    std::array<LineBuffer, 3> converted_;
};

}  // namespace j2k
