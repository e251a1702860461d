// How a run ends that an uncaught exception (out of memory) stops.
#pragma once

namespace hidtally {

// Ends the process at once, abnormally, as the standard handling of an
// uncaught exception does, but writes nothing to standard error: the
// standard library's own handler would name the exception there. Nothing
// buffered is flushed, so no half report is completed.
[[noreturn]] void endAbnormally() noexcept;

}  // namespace hidtally
