#include <clocale>
#include <cstdlib>
#include <cstring>

#include "user_locale.h"

namespace hidtally {
namespace {

// Whether the environment names UTF-8 for the characters' encoding, as
// glibc reads it: the codeset, after the dot and before any @, of the first
// of LC_ALL, LC_CTYPE and LANG that is set and not empty, in any case, with
// or without its dash (UTF-8, utf8).
bool environmentNamesUtf8() {
    constexpr const char* Variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* name = nullptr;
    for (const char* variable : Variables) {
        name = std::getenv(variable);
        if (name != nullptr && *name != '\0') break;
        name = nullptr;
    }
    const char* codeset = name != nullptr ? std::strchr(name, '.') : nullptr;
    if (codeset == nullptr) return false;
    char plain[5] = {};
    std::size_t length = 0;
    for (const char* c = codeset + 1; *c != '\0' && *c != '@'; ++c) {
        if (*c == '-') continue;
        if (length == sizeof plain - 1) return false;
        plain[length++] = static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    return std::strcmp(plain, "utf8") == 0;
}

}  // namespace

// A user whose locale names UTF-8 but cannot be selected here, its files
// missing (a Raspberry Pi with en_GB.UTF-8 alone, reached over SSH with
// LANG=ja_JP.UTF-8), still reads a UTF-8 terminal: the characters take
// C.UTF-8's encoding then, not the minimal locale's '?' for every Japanese
// one. Any other failed selection keeps the minimal locale.
void selectUserLocale() {
    if (std::setlocale(LC_ALL, "") == nullptr && environmentNamesUtf8()) {
        std::setlocale(LC_CTYPE, "C.UTF-8");  // NOLINT(cert-err33-c): a failure keeps the minimal locale
    }
}

}  // namespace hidtally
