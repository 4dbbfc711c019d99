/*
 * Splits paths, tests whether they exist and finds the program's folder, which GetExeFolder gets
 * by passing the module path through SplitPath.
 */
#include "NepPath.h"

#include <cstdlib>
#include <cstring>

void SplitPath(const char* path, int parts, char* output)
{
    if (!output)
        return;
    // Ending the string here gives strcat a start and leaves an empty result for a null or
    // overlong path.
    output[0] = '\0';
    if (!path || std::strlen(path) >= MAX_PATH)
        return;
    char drive[_MAX_DRIVE], folder[_MAX_DIR], file[_MAX_FNAME], extension[_MAX_EXT];
    _splitpath(path, drive, folder, file, extension);
    if (parts & NEP_PATH_DRIVE)
        std::strcat(output, drive);
    if (parts & NEP_PATH_FOLDER)
        std::strcat(output, folder);
    if (parts & NEP_PATH_FILE)
        std::strcat(output, file);
    if (parts & NEP_PATH_EXTENSION)
        std::strcat(output, extension);
}

BOOL PathExists(const char* path, BOOL wantFolder)
{
    if (!path || !*path)
        return FALSE;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(find);
    BOOL isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return wantFolder ? isFolder : !isFolder;
}

int GetExeFolder(char* output)
{
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A return equal to the buffer size means the path was cut. It is treated like a failure:
    // output becomes empty, yet the function still returns 1.
    if (length == 0 || length >= MAX_PATH)
        module[0] = '\0';
    SplitPath(module, NEP_PATH_DRIVE | NEP_PATH_FOLDER, output);
    return 1;
}
