// The abnormal end on Linux.
#include <cstdlib>

#include "abnormal_end.h"

namespace hidtally {

// The C library's abort writes nothing; the process ends by SIGABRT.
void endAbnormally() noexcept { std::abort(); }

}  // namespace hidtally
