/*
 * Gives the tests' dialogs, controls, menu and commands the numbers by which resources and
 * messages refer to them.
 */
#pragma once
// Resources of the layer's own tests.
#define IDD_TEST_DIALOG 100
#define IDC_TEST_EDIT 1001
#define IDC_TEST_CHECK 1002
#define IDC_TEST_COMBO 1003
#define IDR_TEST_MENU 200
#define ID_TEST_FIRST 2001
#define ID_TEST_SECOND 2002
#define IDR_TEST_FRAME 300
#define ID_TEST_FRAME_ITEM 3001
#define IDD_TEST_COLOURS 101
#define IDC_TEST_LABEL 1004
