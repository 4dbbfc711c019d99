#pragma once
#include <afx.h>

#include "NoticeMarker.h"

// One download of the room's notice file, shared by the frame that starts it
// and the thread that fetches it. Each side holds a reference and drops it
// when it is through with the job, and the last one frees it; so the thread
// never touches a freed job when the frame goes first, and the frame may free
// its side as soon as it has handled the job.
struct NoticeDownloadJob
{
    HWND window;                    // told with WM_NOTICE_DOWNLOADED when the thread is through
    volatile LONG cancelled;        // set by the frame when it goes; nothing is posted then
    volatile LONG done;             // set by the thread once the whole notice was stored
    char host[64];
    char path[NOTICE_PATH_SIZE];    // "/notify/game/%d.txt"
    char localFile[NOTICE_PATH_SIZE];
    volatile LONG references;
    volatile LONG finished;         // the thread is through
    volatile LONG posted;           // ... and its message went to the window
};

// A new job for window with one reference (the caller's): the notice of game
// gameId from host, kept in tempFolder (which ends in a backslash) as
// "room_game.txt". Null when it cannot be made.
NoticeDownloadJob* CreateNoticeDownloadJob(HWND window, LPCSTR host, int gameId, LPCSTR tempFolder, int roomNumber);
// Drops one reference; the last one frees the job.
void ReleaseNoticeDownloadJob(NoticeDownloadJob* job);
// Starts NoticeDownloadThread on job, which takes a reference of its own.
// FALSE when the thread could not start (the caller's reference stays).
BOOL StartNoticeDownloadThread(NoticeDownloadJob* job);

// The thread: fetches "http://host/path" over the system's internet settings
// and, when it begins with the marker, stores it in the local file (done
// set); then posts WM_NOTICE_DOWNLOADED with the job to its window, unless
// the job was cancelled or the window is gone, and drops its reference.
DWORD WINAPI NoticeDownloadThread(LPVOID parameter);

// Reads the stored notice as text (ending at its first zero byte) and
// deletes the file. FALSE when the file cannot be read.
BOOL TakeNoticeFile(LPCSTR localFile, CString& text);

// Jobs not yet freed, for tests.
LONG GetLiveNoticeJobCount();
