/*
 * Keeps the sample counts that tell how much of one resolution is at hand. Setup() takes the whole
 * image as still to be coded. AddArea() then takes off tiles that will not be coded, and Remove()
 * takes off precincts as they leave.
 */
#include "j2k/codestream/rate/level_precinct_list.h"

namespace j2k {

void LevelPrecinctList::Setup(const Rect& image, Size subsampling, int reduction) {
    // Must come first, because Remove() subtracts from the counts set below; it also brings
    // listedArea_ back to 0.
    ReleaseAll();
    subsampling_ = subsampling;
    reduction_ = reduction;
    totalArea_ = areaToCode_ = CountSamples(image);
    accountedArea_ = registeredArea_ = 0;
}

void LevelPrecinctList::AddArea(const Rect& area, bool registered) {
    const std::int64_t samples = CountSamples(area);
    accountedArea_ += samples;
    if (registered) {
        registeredArea_ += samples;
    } else {
        areaToCode_ -= samples;
    }
}

void LevelPrecinctList::Append(Precinct& precinct) {
    precincts_.Append(precinct);
    listedArea_ += precinct.GetArea().Area();
}

void LevelPrecinctList::Remove(Precinct& precinct) {
    listedArea_ -= precinct.GetArea().Area();
    areaToCode_ -= precinct.GetArea().Area();
    precinct.GetSlot().Unload();
}

void LevelPrecinctList::ReleaseAll() {
    while (GetFirst()) Remove(*GetFirst());
}

// Of the tiles not yet seen, the same share is expected to have this level as of those seen.
float LevelPrecinctList::GetRatio() const {
    if (IsComplete()) return 1;
    const std::int64_t unseen = totalArea_ - accountedArea_;
    const double share = static_cast<double>(registeredArea_) / accountedArea_;
    // With 1000 samples in all, 400 seen and 300 of them registered, 600 * 0.75 + (900 - 600) =
    // 750 are expected, so 150 listed give 0.2.
    const double expected = share * unseen + (areaToCode_ - unseen);
    return static_cast<float>(std::min(1.0, listedArea_ / expected));
}

}  // namespace j2k
