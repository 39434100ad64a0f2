// The coded precincts of one component at one resolution that wait to be written, over all tiles.
// It also counts samples, so that rate allocation can tell how much of the image it is looking at.
#pragma once

#include "j2k/codestream/packets/precinct.h"

namespace j2k {

class LevelPrecinctList {
public:
    // `reduction` counts the levels down from the highest resolution.
    void Setup(const Rect& image, Size subsampling, int reduction);

    // Accounts for a tile's area of the canvas. One that is not registered will never be coded.
    void AddArea(const Rect& area, bool registered);

    void Append(Precinct& precinct);
    // Also unloads the precinct.
    void Remove(Precinct& precinct);
    void ReleaseAll();

    // Oldest first.
    Precinct* GetFirst() const { return precincts_.GetFirst(); }

    // Everything that has not been written is here.
    bool IsComplete() const { return listedArea_ >= areaToCode_; }
    // The share that is here of what is still expected.
    float GetRatio() const;

private:
    std::int64_t CountSamples(const Rect& area) const {
        return area.Reduce(subsampling_, reduction_).Area();
    }

    PrecinctList precincts_;
    Size subsampling_;
    int reduction_ = 0;
    std::int64_t totalArea_ = 0;
    std::int64_t accountedArea_ = 0;
    std::int64_t registeredArea_ = 0;
    std::int64_t areaToCode_ = 0;
    std::int64_t listedArea_ = 0;
};

}  // namespace j2k
