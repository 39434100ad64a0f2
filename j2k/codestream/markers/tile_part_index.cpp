#include "j2k/codestream/markers/tile_part_index.h"

namespace j2k {

void TilePartIndex::Parse(std::uint64_t firstTilePart) {
    std::uint64_t position = firstTilePart;
    int tile = -1;
    for (const auto& [ztlm, body] : pending_) {
        ByteSource source(body);
        const auto format = TlmEntryFormat::FromStlm(source.ReadByte());
        while (format.IsValid() && std::ssize(source.Rest()) >= format.EntryBytes()) {
            const int ttlm = static_cast<int>(source.ReadField(format.TileIndexBytes));
            tile = format.TileIndexBytes > 0 ? ttlm : tile + 1;
            positions_[tile].push_back(position);
            position += source.ReadField(format.LengthBytes());
        }
    }
    pending_.clear();
}

std::vector<std::uint64_t> TilePartIndex::TakeTile(int tile) {
    auto entry = positions_.extract(tile);
    return entry ? std::move(entry.mapped()) : std::vector<std::uint64_t>{};
}

}  // namespace j2k
