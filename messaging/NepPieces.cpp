/*
 * Converts between a plain byte buffer and a stream of length-prefixed pieces. Both directions
 * consume their input from the front and clear their output first, so input and output must be
 * different buffers.
 */
#include "NepPieces.h"

#include "NepByteBuffer.h"
#include "NepFrame.h"
#include "NepLog.h"

#include <exception>

int NepSplitPieces(CNepByteBuffer& source, CNepByteBuffer& pieces)
{
    pieces.Clear();
    // Room for the bytes and a length per piece: 9000 bytes give 9000 + 3 * 4 = 9012, for pieces
    // of 4000, 4000 and 1000.
    pieces.Reserve(source.Size() + (source.Size() / NEP_MAX_PIECE + 1) * 4);
    int count = 0;
    while (source.Size() > 0)
    {
        int32_t n = source.Size() > NEP_MAX_PIECE ? NEP_MAX_PIECE : source.Size();
        BYTE length[4];
        NepWriteInt32(length, n);
        pieces.Append(length, 4);
        pieces.Append(source.At(0), n);
        source.DropFront(n);
        ++count;
    }
    return count;
}

int NepJoinPieces(CNepByteBuffer& pieces, CNepByteBuffer& out)
{
    out.Clear();
    // Declared outside the try block so that the handler can log the last length read.
    int32_t n = 0;
    try
    {
        out.Reserve(pieces.Size());
        int count = 0;
        // An entry needs its four length bytes and at least one more, so a zero-length piece at
        // the very end is not counted.
        while (pieces.Size() >= 5)
        {
            n = NepReadInt32(pieces.At(0));
            pieces.DropFront(4);
            if (n < 0 || n > NEP_MAX_PIECE)
            {
                NepLog("packet length error! len = %ld", static_cast<long>(n));
                return 0;
            }
            if (n > pieces.Size())
            {
                NepLog("packet decompose error! len = %ld", static_cast<long>(n));
                return 0;
            }
            out.Append(pieces.At(0), n);
            pieces.DropFront(n);
            ++count;
        }
        return count;
    }
    catch (const std::exception&)
    {
        NepLog("packet decompose error! len = %ld", static_cast<long>(n));
        return 0;
    }
}
