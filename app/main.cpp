// hidtally: how many USB-IO2 boards are connected, and where each can be opened.

#include <cstdint>
#include <cstdio>
#include <exception>

#include "abnormal_end.h"
#include "device_list.h"
#include "report.h"
#include "user_locale.h"
#ifdef _WIN32
#include "library_search.h"
#endif

namespace {

int scanAndReport() {
    std::set_terminate(hidtally::endAbnormally);

    // The user's locale decides the output encoding; on failure the paths
    // still come out.
    hidtally::selectUserLocale();

    hidtally::DeviceList list;
    const std::uint32_t count = list.scan();
    return hidtally::report(list, count, stdout);
}

}  // namespace

// The program has no options: its arguments are accepted and ignored.
#ifdef _WIN32
int wmain(int, wchar_t**) {
    hidtally::restrictLibrarySearch();
    return scanAndReport();
}
#else
int main() { return hidtally::posixExitStatus(scanAndReport()); }
#endif
