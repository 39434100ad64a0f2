// A media sample as a plain value, and the video types that tests connect with.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"

using Bytes = std::vector<BYTE>;

inline constexpr REFERENCE_TIME kFrameTime = 400000;

struct Frame {
    // The frame that is number `index` of a clip.
    static Frame At(int index, Bytes data) {
        return {std::move(data), index * kFrameTime, (index + 1) * kFrameTime};
    }
    static Frame Read(IMediaSample* sample);
    void WriteTo(IMediaSample* sample) const;
    int Index() const { return Start ? static_cast<int>(*Start / kFrameTime) : -1; }

    Bytes Data;
    std::optional<REFERENCE_TIME> Start = {};
    std::optional<REFERENCE_TIME> Stop = {};
    bool SyncPoint = true;
    bool Discontinuity = false;
    bool Preroll = false;
    std::optional<CMediaType> Type = {};
};

// A FORMAT_VideoInfo type whose block ends in `extra`.
CMediaType VideoType(REFGUID subtype, LONG width, LONG height, WORD bits,
                     std::span<const BYTE> extra = {});
inline VIDEOINFOHEADER& VideoInfo(const CMediaType& type) {
    return *FormatAs<VIDEOINFOHEADER>(type);
}

// The numbers from `first` up to, but without, `end`.
std::vector<int> Range(int first, int end);
