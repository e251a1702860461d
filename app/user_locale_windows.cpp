#include <clocale>

#include "user_locale.h"

namespace hidtally {

// msvcrt's selection follows the user's format setting; where it fails, the
// minimal locale's conversion, Latin-1, stays.
void selectUserLocale() { std::setlocale(LC_ALL, ""); }  // NOLINT(cert-err33-c): a failure keeps the minimal locale

}  // namespace hidtally
