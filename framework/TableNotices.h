#pragma once
#include "TableProtocol.h"

// Checked readers of the server's table notifications. A notice is outside
// input: each reader takes the bytes that arrived and their length, copies
// what it needs into a whole record padded with zeros, terminates every text
// within its field (before a double-byte character it would split), and says FALSE when the notice is too short to hold what
// is read. Pure code.

// GM_CHAT: the sender's request as passed on; it must reach into the text.
BOOL ReadChatNotice(const void* data, int length, ChatRequest& notice);
// GM_CALL_USER: the caller's request as passed on; it must hold the callee.
BOOL ReadCallNotice(const void* data, int length, CallUserRequest& notice);
// GM_SPECTATOR_LEFT, GM_LOBBY_RELAY and GM_OUT_OF_SILVER: the int32 at 0.
BOOL ReadNoticeWord(const void* data, int length, int32_t& word);
// GM_PLAYER_SCORES: how many whole entries the notice holds of those its
// count announces; 0 for a negative count or a notice without one.
int ScoreEntryCount(const void* data, int length);
// Entry index (below ScoreEntryCount) with its level text terminated.
BOOL ReadScoreEntry(const void* data, int length, int index, PlayerScoreEntry& entry);
