// Joins the rows that the columns of tiles deliver for one component, and up-samples them to the
// picture's grid by repetition.
//
// That is done across the whole image because a pixel at a tile's edge may take its sample from the
// tile next to it or above it. Only the few rows that a line still needs are held.
#pragma once

#include <list>
#include <vector>

#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

struct ComponentInfo {
    Rect Dims;  // On its own grid.
    Size Subsampling;
    int Precision = 0;
    bool Signed = false;
};

using ComponentInfoList = std::vector<ComponentInfo>;

class ComponentRows {
public:
    // The picture has the grid of `picture`, its first component.
    ComponentRows(const ComponentInfo& info, const ComponentInfo& picture);

    const ComponentInfo& GetInfo() const { return info_; }

    // The next piece of the current row, from left to right.
    void Append(const SampleLine& piece);

    // Whether the row for a line of the picture is whole. Earlier lines cannot be asked for again.
    bool Reach(int line);
    // The row reached, as wide as the picture. It must be left as it is.
    SampleLine UpsampleLine();

private:
    struct PixelLine {
        LineBuffer Storage;
        SampleLine Samples;
        int Filled = 0;
    };

    ComponentInfo info_;
    ComponentInfo picture_;
    std::vector<int> columns_;  // The sample for each pixel; empty if that is the pixel's own.
    std::list<PixelLine> busy_;
    std::list<PixelLine> free_;
    int firstBusyRow_ = 0;
    int wholeRows_ = 0;
    LineBuffer upsampled_;
};

}  // namespace j2k
