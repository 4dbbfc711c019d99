#pragma once
// Resources of the framework's Windows tests.
#define IDR_TEST_SOUND 101
// No resource has this id.
#define IDR_MISSING_SOUND 199
