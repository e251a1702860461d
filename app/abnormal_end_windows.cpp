// The abnormal end on Windows.
#include <cstdlib>

#include "abnormal_end.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace hidtally {

// The one exception that can reach here is the standard out-of-memory one,
// so the run ends as Windows ends a process for that failure, with
// STATUS_NO_MEMORY (0xC0000017): a status that no count of boards comes
// near, where msvcrt's abort would end with 3, the status of three boards
// found. Nothing is written (abort would name the failure on standard error)
// and nothing more of the process runs: no stream is flushed on the way out.
void endAbnormally() noexcept {
    TerminateProcess(GetCurrentProcess(), STATUS_NO_MEMORY);
    std::_Exit(static_cast<int>(STATUS_NO_MEMORY));  // only where the process could not be ended
}

}  // namespace hidtally
