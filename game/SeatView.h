#pragma once

// The three seats and the three board positions on screen: view 2 is the
// local seat's board, view 0 the next seat's, view 1 the one after it.
// A seat, view or local seat outside 0..2 gives -1 (so no caller indexes
// with the negative remainder of C's %).
inline int SeatToView(int seat, int mySeat)
{
    if (seat < 0 || seat > 2 || mySeat < 0 || mySeat > 2)
        return -1;
    return (seat - mySeat + 5) % 3;
}

inline int ViewToSeat(int view, int mySeat)
{
    if (view < 0 || view > 2 || mySeat < 0 || mySeat > 2)
        return -1;
    return (mySeat + view + 1) % 3;
}
