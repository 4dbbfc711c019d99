#pragma once
// Resources of the flat button tests.
#define IDI_FLAT_RED 301
#define IDI_FLAT_BLUE 302
#define IDI_FLAT_QUARTERS 303
#define IDC_FLAT_HAND 311
#define IDB_FLAT_FACE 321
#define IDB_FLAT_FACE_AWAY 322
#define IDR_FLAT_MENU 331
#define IDR_FLAT_BAR_ONLY 332
#define IDR_FLAT_HOVER_SOUND 341
#define IDR_FLAT_CLICK_SOUND 342
// No resource has this id.
#define IDR_FLAT_MISSING 399

#define ID_FLAT_FIRST 3301
#define ID_FLAT_SECOND 3302
#define ID_FLAT_PLAIN 3303
