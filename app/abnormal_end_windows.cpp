// The abnormal end on Windows.
#include <cstdlib>

#include "abnormal_end.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace hidtally {

// msvcrt's abort writes "This application has requested the Runtime to
// terminate it in an unusual way" to standard error. Its status, 3, is kept
// without the message, and nothing more of the process runs: no stream is
// flushed on the way out.
void endAbnormally() noexcept {
    TerminateProcess(GetCurrentProcess(), 3);
    std::_Exit(3);  // only where the process could not be ended
}

}  // namespace hidtally
