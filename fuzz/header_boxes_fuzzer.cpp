// Reads the input as the header boxes of a format block.
#include "fuzz/target.h"
#include "src/multimedia/dshowflt/qvmj2k/boxes/box_reader.h"
#include "src/multimedia/dshowflt/qvmj2k/boxes/extra_data.h"

namespace {

// The counts are what a user of the description would index its arrays by.
void CheckCounts(const j2k::J2kStreamInfo& info) {
    const j2k::PaletteInfo& palette = info.Palette;
    Check(palette.ColumnCount <= std::ssize(palette.Columns) &&
              palette.ColumnCount <= std::ssize(palette.ColumnDepths),
          "the palette has the columns that it claims");
    for (const auto& column : palette.Columns) {
        Check(palette.EntryCount <= std::ssize(column), "a column has the entries that it claims");
    }
    Check(info.Mapping.EntryCount <= std::ssize(info.Mapping.Entries),
          "the mapping has the entries that it claims");
    Check(info.ColourSpec.VendorDataLength <= info.ColourSpec.VendorData.size(),
          "the vendor's data has the length that it claims");
}

BoxStatus ReadBoxes(const std::uint8_t* data, std::size_t size) {
    cExtraData stream;
    stream.Assign(data, static_cast<std::uint32_t>(size));
    j2k::J2kStreamInfo info;
    BoxReader reader;

    // The walk passes over placeholders, so the first box is tried as one.
    if (reader.Attach(stream, &info) == BoxStatus::Ok && reader.ReadBoxHeader() == BoxStatus::Ok) {
        PlaceholderInfo placeholder;
        reader.ReadPlaceholder(placeholder);
    }

    stream.Reset();
    const BoxStatus status = reader.ReadStreamInfo(stream, &info);
    CheckCounts(info);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunOnFilledHeap(kOneFill, [&] { return ReadBoxes(data, size); });
    return 0;
}
