#pragma once
#include "NepWire.h"

// The transport's record of the deliveries it has posted and nobody has
// taken yet. A WM_SERVER_MESSAGE carries two heap pointers; a receiver takes
// a pair only when the transport posted it, so a message made up by another
// program (or posted twice) never reaches a free or a read. Thread-safe.

// Records a pair about to be posted.
void NepNoteDelivery(const NepMessageInfo* info, const NepMessage* message);
// Forgets a pair that was not posted after all.
void NepForgetDelivery(const NepMessageInfo* info, const NepMessage* message);
// TRUE, once, for a pair the transport posted: the caller owns it from now on.
BOOL NepTakeDelivery(const NepMessageInfo* info, const NepMessage* message);
