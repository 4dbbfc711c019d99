#pragma once
#include <windows.h>

// Parts chosen from a path (_splitpath rules), joined in this order.
enum
{
    NEP_PATH_DRIVE = 0x1,
    NEP_PATH_FOLDER = 0x2,      // with its trailing backslash
    NEP_PATH_FILE = 0x4,
    NEP_PATH_EXTENSION = 0x8,   // with its dot
};

// Writes the chosen parts of path into output (at least MAX_PATH characters).
// A path longer than 259 characters gives an empty output.
void SplitPath(const char* path, int parts, char* output);
// TRUE when the first match for path exists and is (or is not) a folder.
BOOL PathExists(const char* path, BOOL wantFolder);
// Drive and folder of the program's file, ending with a backslash; output
// holds at least MAX_PATH characters. Returns 1.
int GetExeFolder(char* output);
