/*
 * Gives the skin tests plain helpers for strings, paths and files. Paths come as std::string and
 * go to the ANSI Windows calls, and text is written and read in binary mode, so it returns byte
 * for byte.
 */
#pragma once
// Files and folders of the skin tests: each test keeps its own folder beside
// the test program.
#include <afx.h>

#include <fstream>
#include <sstream>
#include <string>

namespace skintest
{
inline std::string Text(const CString& text)
{
    return std::string(static_cast<LPCSTR>(text), text.GetLength());
}

inline std::string ProgramFolder()
{
    char exe[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder(exe, length);
    // Keeps the trailing backslash, so a file name can be appended directly: "C:\t\a.exe" gives
    // "C:\t\".
    return folder.erase(folder.find_last_of('\\') + 1);
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Deletes depth first, because RemoveDirectoryA fails on a folder that still has entries.
inline void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::string name = found.cFileName;
            // FindFirstFileA lists the folder itself and its parent too; following them would
            // recurse without end or leave the tree.
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        // An open search keeps the folder in use, so it is closed before the folder is removed.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}
} // namespace skintest
