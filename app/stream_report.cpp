#include "report.h"

namespace hidtally {

// Here every stream, a terminal's included, takes the locale's encoding.
int report(const DeviceList& list, std::uint32_t count, std::FILE* stream) {
    StreamOutput out(stream);
    return report(list, count, out);
}

}  // namespace hidtally
