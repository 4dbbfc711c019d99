#pragma once
// Resources of the layer's control bar tests.
#define IDD_TEST_BAR 400
#define IDC_BAR_EDIT 4001
#define IDC_BAR_COMMAND 4002
#define IDD_MISSING_BAR 499
