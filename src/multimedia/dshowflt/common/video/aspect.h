// Arithmetic on picture and pixel aspect ratios, and the codes for them in MPEG streams.
#pragma once

#include <windows.h>

struct AspectRatio {
    bool operator==(const AspectRatio&) const = default;

    LONG X = 1;
    LONG Y = 1;
};

struct CodedAspect {
    bool IsPixelAspect = true;  // Otherwise it is the aspect of the whole display.
    AspectRatio Ratio;
};

// Grows one side until the picture has the aspect. The height keeps its sign.
void FitToAspect(LONG& width, LONG& height, AspectRatio aspect);
void ReduceFraction(LONG& numerator, LONG& denominator);
// Stretches the side in which pixels of this aspect are the longer.
SIZE ScaleToAspect(SIZE size, AspectRatio pixelAspect);
AspectRatio PixelAspectFromPicture(SIZE size, AspectRatio pictureAspect);

// The code is MPEG-2's aspect_ratio_information or MPEG-1's pel_aspect_ratio. One that has no
// meaning stands for square pixels.
CodedAspect AspectRatioForCode(bool mpeg2, int code);
AspectRatio PictureAspectFromCode(SIZE size, bool mpeg2, int code);
