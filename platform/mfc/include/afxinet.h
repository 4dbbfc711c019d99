#pragma once
// Internet sessions and files of the MFC-compatible layer, over WinINet.
#include <afx.h>

#include "Exception.h"
#include "InternetSession.h"
