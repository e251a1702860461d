/* The floor of the Linux program's work on a machine without boards, in C:
   select the user's locale, read the hidraw class directory, and write the
   no-device line. The start-up benchmark compares hidtally with it. */
#include <dirent.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

int main(void) {
    setlocale(LC_ALL, "");
    unsigned nodes = 0;
    DIR *directory = opendir("/sys/class/hidraw");
    if (directory != NULL) {
        const struct dirent *entry;
        while ((entry = readdir(directory)) != NULL) {
            if (strncmp(entry->d_name, "hidraw", 6) == 0) ++nodes;
        }
        closedir(directory);
    }
    if (nodes == 0) {
        fputws(L"USB-IO2が見つかりません\n", stdout);
        return 1;
    }
    return 0;
}
