/*
 * Checks the arguments, opens the codestream and has DecodeTiles fill the caller's bitmap, with
 * the outcome returned as a status.
 */
#include "j2k/codec.h"
#include "j2k/pipeline/float_environment.h"
#include "j2k/pipeline/tile_column_decoder.h"

namespace j2k {

J2kStatus DecodeImage(const std::uint8_t* codestream, std::uint8_t* bitmap,
                      const J2kFrameParams* params, const J2kStreamInfo* streamInfo) {
    // Declared outside the lambda, so that the caller's floating-point modes return only after the
    // codestream is destroyed.
    const DefaultFloatEnvironment environment;
    return StatusOf([&] {
        // Must come first, as the next check reads `params`.
        Require(bitmap && params, J2kStatus::InvalidParameters);
        Require(codestream && params->ByteCount > 0, J2kStatus::NotACodestream);
        const auto input =
            Codestream::CreateForInput({codestream, static_cast<std::size_t>(params->ByteCount)},
                                       {.ComponentLimit = kMaxBitmapComponents});
        const ColourSpecInfo unspecified;
        DecodeTiles(*input, bitmap, *params, streamInfo ? streamInfo->ColourSpec : unspecified);
    });
}

}  // namespace j2k
