#pragma once

// The round state of the process, kept by the board engine and read by the
// click and rise rules and by the game's requests, which go out only while a
// round runs.
enum GameStateValue
{
    GAME_STATE_BEFORE_FIRST_ROUND = 0,
    GAME_STATE_PLAYING = 1,
    GAME_STATE_ENDED = 2,
};

extern int GAME_STATE;
