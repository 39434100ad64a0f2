// The identifiers of the module's dialogs, controls and strings. The resource compiler reads this
// file too, so they are macros.
#pragma once

#define IDD_ENCODER_PAGE 101
#define IDD_DECODER_PAGE 102

#define IDC_PRESET 1005
#define IDC_RATIO_SLIDER 1011
#define IDC_RATIO_EDIT 1012
#define IDC_ESTIMATE 1015
#define IDC_UNIT 1016

#define IDS_DECODER_TITLE 1016
#define IDS_ENCODER_TITLE 1017
#define IDS_FIRST_PRESET 1019  // The others follow in the order of the list.
