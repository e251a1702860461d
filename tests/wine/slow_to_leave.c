/* Preloaded into Wine's processes, makes the one whose program name ends in
   HIDTALLY_SLOW_TO_LEAVE linger for two minutes after its last thread has
   ended, as an emulated 32-bit process on a busy machine lingers for a
   while: Wine's server kills such a process with SIGKILL half a second
   on, and its Unix status is then 137, whatever the program returned. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((destructor)) static void linger(void) {
    const char *name = getenv("HIDTALLY_SLOW_TO_LEAVE");
    if (name == NULL || *name == '\0') return;
    /* The first string of the command line: Wine puts the Windows
       program's name there. */
    char program[4096];
    int fd = open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0) return;
    ssize_t size = read(fd, program, sizeof program - 1);
    close(fd);
    if (size <= 0) return;
    program[size] = '\0';
    size_t length = strlen(program), wanted = strlen(name);
    if (length < wanted || strcmp(program + length - wanted, name) != 0) return;
    for (int second = 0; second < 120; ++second) sleep(1);
}
