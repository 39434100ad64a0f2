// Every attribute of the parameter store, under the name of its field in ISO/IEC 15444-1.
//
// Pairs hold the vertical value first, whatever order the codestream uses.
#pragma once

#include "j2k/codestream/params/param_attribute.h"

namespace j2k::param {

inline constexpr int kEach = kMultiRecord | kRepeatLast;

// SIZ. Canvas is the size of each component in its own samples, and has no field in the segment.
inline constexpr ParamName Rsiz{"Rsiz", "N"};
inline constexpr ParamName XYsiz{"XYsiz", "NN"};
inline constexpr ParamName XYOsiz{"XYOsiz", "NN"};
inline constexpr ParamName XYTsiz{"XYTsiz", "NN"};
inline constexpr ParamName XYTOsiz{"XYTOsiz", "NN"};
inline constexpr ParamName Csiz{"Csiz", "N"};
inline constexpr ParamName Ssiz_signe{"Ssiz_signe", "Z", kEach};
inline constexpr ParamName Ssiz_value{"Ssiz_value", "N", kEach};
inline constexpr ParamName XYRsiz{"XYRsiz", "NN", kEach};
inline constexpr ParamName Canvas{"Canvas", "NN", kEach};

// COD. Scod_ALB is the origin of the precinct and code-block grids. The records of SPcod_Precincts
// run from the highest resolution down.
inline constexpr ParamName SGcod_ColorTrans{"SGcod_ColorTrans", "Z", kWholeTile};
inline constexpr ParamName SGcod_Layers{"SGcod_Layers", "N", kWholeTile};
inline constexpr ParamName Scod_SOP{"Scod_SOP", "Z", kWholeTile};
inline constexpr ParamName Scod_EPH{"Scod_EPH", "Z", kWholeTile};
inline constexpr ParamName SGcod_Porder{"SGcod_Porder", "N", kWholeTile};
inline constexpr ParamName Scod_ALB{"Scod_ALB", "ZZ", kWholeTile};
inline constexpr ParamName SPcod_DecompLevels{"SPcod_DecompLevels", "N"};
inline constexpr ParamName Srev{"Srev", "Z"};
inline constexpr ParamName SPcod_Wavelet{"SPcod_Wavelet", "N"};
inline constexpr ParamName Scod_Precincts{"Scod_Precincts", "Z"};
inline constexpr ParamName SPcod_Precincts{"SPcod_Precincts", "NN", kEach};
inline constexpr ParamName SPcod_XYBlock{"SPcod_XYBlock", "NN"};
inline constexpr ParamName SPcod_ACModes{"SPcod_ACModes",
                                         "[SS1=1|SS2=2|SS4=4|SS8=8|SS16=16|SS32=32]"};

// QCD: guard bits, derived quantisation, a base step, and for each subband from the lowest up its
// step or, when reversible, its exponent.
inline constexpr ParamName Sqcd_G{"Sqcd_G", "N"};
inline constexpr ParamName Sqcd_D{"Sqcd_D", "Z"};
inline constexpr ParamName Sqcd_SS{"Sqcd_SS", "X"};
inline constexpr ParamName Sqcd_S{"Sqcd_S", "X", kMultiRecord};
inline constexpr ParamName Sqcd_R{"Sqcd_R", "N", kMultiRecord};

// RGN: the up-shift, and for the encoder the levels and the weight of the region.
inline constexpr ParamName Srgn_Shift{"Srgn_Shift", "N"};
inline constexpr ParamName Srgn_V{"Srgn_V", "N"};
inline constexpr ParamName Srgn_H{"Srgn_H", "X"};

// POC: one record for each progression.
inline constexpr ParamName ZPOC_O{"ZPOC_O", "NNNNNN", kMultiRecord};

// CRG: each component's offset as a fraction of a sample.
inline constexpr ParamName SRG_O{"SRG_O", "XX", kEach};

// ORG, which has no segment: where the encoder starts new tile-parts, and whether it writes PLT.
inline constexpr ParamName Ztwx{"Ztwx", "N", kWholeTile};
inline constexpr ParamName Zzwlt{"Zzwlt", "Z", kWholeTile};

// TLM.
inline constexpr ParamName TLM_Index{"TLM_Index", "N"};
inline constexpr ParamName TLM_NumOfTileParts{"TLM_NumOfTileParts", "N"};
inline constexpr ParamName TLM_ST_Size{"TLM_ST_Size", "N"};
inline constexpr ParamName TLM_SP_Size{"TLM_SP_Size", "N"};
inline constexpr ParamName TLM_TileIndex{"TLM_TileIndex", "N", kMultiRecord};
inline constexpr ParamName TLM_TilePartSize{"TLM_TilePartSize", "N", kMultiRecord};
inline constexpr ParamName TLM_FilePosition{"TLM_FilePosition", "N"};

}  // namespace j2k::param
