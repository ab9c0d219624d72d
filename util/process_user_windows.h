// Windows: the user a process runs as, for the checks that talk only to the same user.
#pragma once

#include <windows.h>

#include <vector>

// The security identifier of the user in `process`'s token (a handle with
// PROCESS_QUERY_LIMITED_INFORMATION), as its bytes; empty when it cannot be read.
std::vector<BYTE> ProcessUserSid(HANDLE process);
