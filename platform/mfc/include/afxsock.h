#pragma once
// Windows Sockets classes of the MFC-compatible layer.
#include <afx.h>
#include "AsyncSocket.h"
