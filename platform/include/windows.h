// Our own stand-in for the subset of the Windows API that the plug-ins and the host simulator use.
// Written from the documented behaviour; names and types are the Windows ones so that the same
// code compiles unchanged against the real header.
#pragma once

#include "standin/wintypes.h"
#include "standin/winkernel.h"
#include "standin/wingdi.h"
#include "standin/winuser.h"
