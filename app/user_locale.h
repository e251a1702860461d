// Which locale the program's output takes.
#pragma once

namespace hidtally {

// Selects the user's locale from the environment, as setlocale(LC_ALL, "")
// does; where it cannot be selected, the minimal locale stays in force (its
// '?' for a character it lacks), but on Linux a locale that names UTF-8
// keeps UTF-8 (C.UTF-8's encoding).
void selectUserLocale();

}  // namespace hidtally
