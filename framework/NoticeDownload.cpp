/*
 * Fetches a room's notice over HTTP on a worker thread and keeps it in a local file, which
 * TakeNoticeFile later reads and deletes. The frame makes a job and starts the thread; the thread
 * downloads, sets the result flags, posts the job to the window and drops its reference. Both
 * sides share the job through interlocked flags and a reference count, and whichever lets go last
 * frees it. Only a download that begins with the notice marker is written to the file.
 */
#include "NoticeDownload.h"

#include <afxinet.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "FrameworkMessages.h"
#include "NepLog.h"

namespace
{
const UINT NOTICE_BLOCK_SIZE = 1023;
const DWORD_PTR NOTICE_CONTEXT = 1;

// Raised when a job is made and lowered when it is freed, on whichever thread that happens.
volatile LONG g_nLiveJobs = 0;

bool FormatInto(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(out, size, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, so a result equal to size already means
    // the text was cut to make room for the terminator.
    return written >= 0 && static_cast<size_t>(written) < size;
}

// The temp folder may have been removed since the frame asked for it.
void CreateFolderOf(const char* file)
{
    char folder[NOTICE_PATH_SIZE];
    lstrcpynA(folder, file, sizeof(folder));
    char* slash = std::strrchr(folder, '\\');
    if (!slash)
        return;
    *slash = '\0';
    ::CreateDirectoryA(folder, nullptr);
}

bool WriteAll(HANDLE file, const BYTE* data, int length)
{
    while (length > 0)
    {
        // WriteFile may take fewer bytes than asked, so the loop goes on from where it stopped.
        // Success with nothing written counts as failure, or the loop would not end.
        DWORD written = 0;
        if (!::WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr) || written == 0)
            return false;
        data += written;
        length -= static_cast<int>(written);
    }
    return true;
}

// Copies the download into the local file once its start proved it a
// notice; TRUE when the whole of it was stored.
bool StoreNotice(CStdioFile& source, const NoticeDownloadJob& job)
{
    CreateFolderOf(job.localFile);
    // OPEN_ALWAYS keeps the bytes of an existing file until new ones overwrite them, so a refused
    // download leaves its content as it was.
    HANDLE file = ::CreateFileA(job.localFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CNoticeMarker marker;
    BYTE block[NOTICE_BLOCK_SIZE];
    bool stored = false;
    try
    {
        for (;;)
        {
            int read = static_cast<int>(source.Read(block, NOTICE_BLOCK_SIZE));
            if (read == 0)
            {
                // A read of 0 is the end of the download. Cutting the file here matters when it
                // was longer before: 500 new bytes over 800 old ones would leave 300 old ones
                // behind.
                stored = marker.End() == CNoticeMarker::ACCEPTED && ::SetEndOfFile(file);
                break;
            }
            // Counts the bytes of this block that the marker has taken. They are written from the
            // marker's own buffer, since they may have come in over several reads, and only the
            // rest is written from the block.
            int from = 0;
            if (marker.GetState() == CNoticeMarker::UNDECIDED)
            {
                CNoticeMarker::State state = marker.Feed(block, read, &from);
                if (state == CNoticeMarker::REFUSED)
                    break;
                if (state == CNoticeMarker::UNDECIDED)
                    continue;
                if (!WriteAll(file, marker.GetHeldBytes(), marker.GetHeldLength()))
                    break;
            }
            if (!WriteAll(file, block + from, read - from))
                break;
        }
    }
    catch (CInternetException* exception)
    {
        // stored is still false here, so a broken connection does not pass for a whole notice.
        exception->Delete();
    }
    ::CloseHandle(file);
    return stored;
}

void Download(NoticeDownloadJob& job)
{
    // The scheme takes 7 characters, the host at most 63 and the slash 1; those 71 fit in the 80
    // added to the longest path.
    char url[NOTICE_PATH_SIZE + 80];
    if (!IsNoticeHost(job.host) || !FormatNoticeUrl(job.host, job.path, url, sizeof(url)))
    {
        NepLog("the room's notice host is not a host name; no notice is fetched");
        return;
    }
    CInternetSession session(nullptr, NOTICE_CONTEXT, INTERNET_OPEN_TYPE_PRECONFIG);
    std::unique_ptr<CStdioFile> file;
    try
    {
        file.reset(session.OpenURL(url, NOTICE_CONTEXT, INTERNET_FLAG_TRANSFER_BINARY));
    }
    catch (CInternetException* exception)
    {
        exception->Delete();
    }
    if (file)
    {
        // done is set before FinishJob posts the message, so the window can read the result when
        // it arrives.
        if (StoreNotice(*file, job))
            ::InterlockedExchange(&job.done, 1);
        file->Close();
    }
    session.Close();
}

// Runs last on the thread. The posted message carries the bare pointer and no reference, so the
// frame has to keep its own until it has handled it. finished is set after posted, so whoever sees
// finished can rely on posted.
void FinishJob(NoticeDownloadJob* job)
{
    if (!job->cancelled && ::IsWindow(job->window) &&
        ::PostMessageA(job->window, WM_NOTICE_DOWNLOADED, reinterpret_cast<WPARAM>(job), 0))
        ::InterlockedExchange(&job->posted, 1);
    ::InterlockedExchange(&job->finished, 1);
    // This may free the job, so nothing may touch it afterwards.
    ReleaseNoticeDownloadJob(job);
}
}

NoticeDownloadJob* CreateNoticeDownloadJob(HWND window, LPCSTR host, int gameId, LPCSTR tempFolder, int roomNumber)
{
    // The empty parentheses zero the whole job, so its flags start cleared.
    std::unique_ptr<NoticeDownloadJob> job(new (std::nothrow) NoticeDownloadJob());
    if (!job)
        return nullptr;
    job->window = window;
    lstrcpynA(job->host, host ? host : "", sizeof(job->host));
    // Room 3 and game 12 give "3_12.txt" behind the folder. A path that does not fit makes no job
    // rather than one with a cut name.
    if (!FormatInto(job->path, sizeof(job->path), "/notify/game/%d.txt", gameId) ||
        !FormatInto(job->localFile, sizeof(job->localFile), "%s%d_%d.txt", tempFolder ? tempFolder : "", roomNumber,
                    gameId))
        return nullptr;
    // A job is counted only once it can no longer fail, so the early returns need no matching
    // decrement.
    job->references = 1;
    ::InterlockedIncrement(&g_nLiveJobs);
    return job.release();
}

void ReleaseNoticeDownloadJob(NoticeDownloadJob* job)
{
    if (job && ::InterlockedDecrement(&job->references) == 0)
    {
        delete job;
        ::InterlockedDecrement(&g_nLiveJobs);
    }
}

BOOL StartNoticeDownloadThread(NoticeDownloadJob* job)
{
    if (!job)
        return FALSE;
    ::InterlockedIncrement(&job->references);
    // The thread's reference is already counted here, because the thread may finish and drop it
    // before CreateThread returns.
    HANDLE thread = ::CreateThread(nullptr, 0, NoticeDownloadThread, job, 0, nullptr);
    // No thread will drop that reference, so it is taken back here; the caller's own keeps the
    // count above zero.
    if (!thread)
    {
        ::InterlockedDecrement(&job->references);
        return FALSE;
    }
    ::CloseHandle(thread);
    return TRUE;
}

DWORD WINAPI NoticeDownloadThread(LPVOID parameter)
{
    NoticeDownloadJob* job = static_cast<NoticeDownloadJob*>(parameter);
    // Whatever is thrown stops here, so FinishJob still runs; otherwise the window would not be
    // told and the reference would be lost.
    try
    {
        Download(*job);
    }
    catch (CException* exception)
    {
        exception->Delete();
    }
    catch (...)
    {
        NepLog("the notice download failed");
    }
    FinishJob(job);
    return 0;
}

BOOL TakeNoticeFile(LPCSTR localFile, CString& text)
{
    HANDLE file = ::CreateFileA(localFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    std::string bytes;
    char block[4096];
    DWORD read = 0;
    BOOL ok = TRUE;
    // At the end of the file ReadFile succeeds with 0 bytes, so ok tells a finished read from a
    // failed one. The file is deleted in both cases.
    while ((ok = ::ReadFile(file, block, sizeof(block), &read, nullptr)) && read > 0)
        bytes.append(block, read);
    ::CloseHandle(file);
    ::DeleteFileA(localFile);
    if (!ok)
        return FALSE;
    // c_str() terminates it; the text ends at the first zero byte.
    text = bytes.c_str();
    return TRUE;
}

LONG GetLiveNoticeJobCount()
{
    return g_nLiveJobs;
}
