/* Writes each argument it was given on a line of its own, in brackets, as
   the C runtime split its command line: what a launcher passed on arrives
   here whole or not. Then, with HIDTALLY_HOLD set, waits for a line of its
   standard input. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) printf("[%s]\n", argv[i]);
    fflush(stdout);
    if (getenv("HIDTALLY_HOLD") != NULL) {
        char line[16];
        if (fgets(line, sizeof line, stdin) == NULL) return 4;
    }
    return 42;
}
