#pragma once
// Resources of the generic controls' tests.
#define IDD_TEST_DIALOG_BAR 301
#define IDD_TEST_LINK_DIALOG 302
#define IDC_BAR_BUTTON 1001
#define IDC_LINK_CLOSE 1034
#define IDC_LINK_REFRESH 1035
