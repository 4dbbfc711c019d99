// The frame's side of the notice downloads: one at a time, each job handed
// back by its thread and freed once it was handled.
#include "GameFrameWnd.h"

#include "GameApp.h"
#include "GameChatView.h"
#include "NepLog.h"
#include "NoticeDownload.h"

#include <algorithm>

void CGameFrameWnd::StartNoticeDownload()
{
    ++m_nNoticeRequests;
    CGameApp* app = GetGameApp();
    if (!app || !m_hWnd)
        return;
    // A job whose message could not be posted is through all the same.
    std::vector<NoticeDownloadJob*> lost;
    for (NoticeDownloadJob* job : m_jobs)
    {
        if (job->finished && !job->posted)
            lost.push_back(job);
    }
    for (NoticeDownloadJob* job : lost)
        DropNoticeJob(job);
    if (!m_jobs.empty())
        return;
    CString host = app->GetNotifyHost();
    if (!IsNoticeHost(host))
    {
        NepLog("the room has no usable notice host; no notice is fetched");
        return;
    }
    NoticeDownloadJob* job =
        CreateNoticeDownloadJob(m_hWnd, host, app->GetGameId(), app->GetTempFolder(), app->GetRoomNumber());
    if (!job)
        return;
    m_jobs.push_back(job);
    if (!StartNoticeDownloadThread(job))
    {
        NepLog("the notice download's thread could not start");
        DropNoticeJob(job);
    }
}

void CGameFrameWnd::DropNoticeJob(NoticeDownloadJob* job)
{
    auto at = std::find(m_jobs.begin(), m_jobs.end(), job);
    if (at == m_jobs.end())
        return;
    m_jobs.erase(at);
    ReleaseNoticeDownloadJob(job);
}

LRESULT CGameFrameWnd::OnNoticeDownloaded(WPARAM wParam, LPARAM)
{
    NoticeDownloadJob* job = reinterpret_cast<NoticeDownloadJob*>(wParam);
    // Only a job of this frame's list is read.
    if (std::find(m_jobs.begin(), m_jobs.end(), job) == m_jobs.end())
        return 0;
    BOOL shown = job->done && !job->cancelled;
    CString localFile = job->localFile;
    DropNoticeJob(job);
    CString text;
    if (!shown || !TakeNoticeFile(localFile, text))
        return 0;
    if (CGameChatView* chat = GetChatView())
        chat->ShowNotice(text);
    return 0;
}
