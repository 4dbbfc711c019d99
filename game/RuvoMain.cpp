// The program's one application object, built before WinMain.
#include "TileGameApp.h"

CTileGameApp theApp;
