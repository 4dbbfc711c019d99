/*
 * Defines the process-wide round state, which starts before the first round.
 */
#include "GameState.h"

int GAME_STATE = GAME_STATE_BEFORE_FIRST_ROUND;
