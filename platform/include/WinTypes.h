#pragma once
// Windows scalar types for code that only computes. On Windows they come from
// <windows.h>; the native build (sanitizers, fuzzing) gets the same names here.

#include <cstdint>

#ifdef _WIN32
// Sockets first: <windows.h> alone would bring the old socket header.
#include <winsock2.h>
#include <windows.h>
#else

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char TCHAR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef void* HWND;
typedef void* HDC;
typedef intptr_t LRESULT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef DWORD COLORREF;
typedef void* HBITMAP;
typedef void* HRGN;
typedef void* HMODULE;
typedef void* HGLOBAL;

typedef struct tagRECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

typedef struct tagPOINT
{
    LONG x;
    LONG y;
} POINT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#endif
