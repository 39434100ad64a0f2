/*
 * Copies the encoder's layout choices and writes the list of tile-part lengths, noting where its
 * entries start so that lengths can be filled in later.
 */
#include "j2k/codestream/params/layout_params.h"

#include "j2k/codestream/error.h"
#include "j2k/codestream/markers/tile_part_index.h"

namespace j2k {

using namespace param;

void OrgParams::CopyFrom(const ParamObject& source, const CopyOptions&) {
    CopyValue(source, Ztwx);
    CopyValue(source, Zzwlt);
}

TlmParams::TlmParams()
    : ParamObject(kClass, {&TLM_Index, &TLM_NumOfTileParts, &TLM_ST_Size, &TLM_SP_Size,
                           &TLM_TileIndex, &TLM_TilePartSize, &TLM_FilePosition}) {}

void TlmParams::WriteSegment(ByteSink& sink, const ParamObject*, int) {
    const auto count = GetInt(TLM_NumOfTileParts);
    const auto index = GetInt(TLM_Index);
    const auto st = GetInt(TLM_ST_Size);
    const auto sp = GetInt(TLM_SP_Size);
    if (!count || !index || !st || !sp) return;
    const TlmEntryFormat format{*st, *sp == 1};
    // The format takes a boolean, so a TLM_SP_Size of 2 would pass for 0 if it were not checked by
    // itself.
    Require(format.IsValid() && (*sp == 0 || *sp == 1) && *count >= 0,
            J2kStatus::InvalidParameters);

    // The 2 counts the index and format bytes that precede the entries.
    BeginSegment(sink, kTLM, 2 + std::int64_t{*count} * format.EntryBytes());
    sink.PutByte(*index);
    sink.PutByte(format.ToStlm());
    // Both leading bytes are out by now, so the count is where the first entry begins.
    if (!sink.HasOverflowed()) SetInt(TLM_FilePosition, static_cast<int>(sink.GetCount()));
    for (int entry = 0; entry < *count; ++entry) {
        sink.PutField(GetInt(TLM_TileIndex, entry).value_or(entry), format.TileIndexBytes);
        sink.PutField(GetInt(TLM_TilePartSize, entry).value_or(-1), format.LengthBytes());
    }
}

}  // namespace j2k
