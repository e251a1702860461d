/* Simulated hidraw nodes for the real Linux program.

   Preloaded (LD_PRELOAD) into build/host/hidtally, this object lets the
   program run with its own roots, /sys/class/hidraw and /dev, and find
   nodes that this kernel cannot make:
   - the class directory is a folder of the test's, HIDTALLY_HIDRAW_CLASS,
     wherever the program opens /sys/class/hidraw;
   - /dev/hidrawN opens as the node that HIDTALLY_HIDRAW_NODES describes, a
     list separated by spaces: N:VID:PID (ids in hexadecimal) for a node that
     opens, N:refused for one the user may not open (EACCES); a node not in
     the list does not exist (ENOENT);
   - HIDIOCGRAWINFO on an opened node answers its ids;
   - every open and close of a node is appended to HIDTALLY_HIDRAW_LOG as
     "open hidrawN FLAGS" (the access mode and whether the descriptor closes
     on exec) or "close hidrawN".
   With HIDTALLY_HIDRAW_MEMORY_RUNS_OUT set, every allocation fails from the
   first open of a node on, as if memory ran out in the middle of the scan.
   Everything else goes to the C library unchanged.

   A fortified program calls __open_2 and the like where the flags of an
   open are not constant, and these are answered too.
   A program built with 64-bit file offsets and time (as Debian 13 builds
   armhf) calls open64, openat64 and __ioctl_time64 where others call open,
   openat and ioctl: both names of each are answered. This object itself is
   built without those settings, so that each name below is the symbol it
   says and not one the headers redirect it to.
   A fully static program takes no preloaded object: built with
   HIDTALLY_LINKED_IN, this object is linked into a twin of the program
   instead, whose link wraps each of these calls (--wrap=open and so on):
   each is then __wrap_NAME here, and the C library's own is __real_NAME. */
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#define _GNU_SOURCE
#include <dirent.h>
#ifndef HIDTALLY_LINKED_IN
#include <dlfcn.h>
#endif
#include <errno.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define MAX_NODES 4096
#define MAX_DESCRIPTORS 65536

static const char class_directory[] = "/sys/class/hidraw";
static const char node_prefix[] = "/dev/hidraw";

enum { ABSENT, OPENS, REFUSED };

struct node {
    int state;
    unsigned vid, pid;
};

static struct node nodes[MAX_NODES];
/* The node number behind each descriptor that a node's open returned, plus one. */
static int node_of_descriptor[MAX_DESCRIPTORS];

static int memory_gone;

#ifdef HIDTALLY_LINKED_IN
#define SIMULATED(name) __wrap_##name
#define REAL(type, name, params) \
    type __real_##name params;   \
    type(*real_##name) params = __real_##name
#else
#define SIMULATED(name) name

static void *next(const char *name) {
    void *f = dlsym(RTLD_NEXT, name);
    if (f == NULL) abort();
    return f;
}

#define REAL(type, name, params) \
    static type(*real_##name) params = NULL; \
    if (real_##name == NULL) real_##name = (type(*) params)next(#name)
#endif

extern void *__libc_malloc(size_t size);

void *SIMULATED(malloc)(size_t size) {
    if (memory_gone) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

__attribute__((constructor)) static void start(void) {
    const char *spec = getenv("HIDTALLY_HIDRAW_NODES");
    if (spec == NULL) return;
    char *copy = strdup(spec);
    if (copy == NULL) return;
    char *save = NULL;
    for (char *item = strtok_r(copy, " \t\n", &save); item != NULL;
         item = strtok_r(NULL, " \t\n", &save)) {
        unsigned n, vid, pid;
        char word[16];
        if (sscanf(item, "%u:%x:%x", &n, &vid, &pid) == 3 && n < MAX_NODES) {
            nodes[n] = (struct node){OPENS, vid, pid};
        } else if (sscanf(item, "%u:%15s", &n, word) == 2 && strcmp(word, "refused") == 0 &&
                   n < MAX_NODES) {
            nodes[n].state = REFUSED;
        }
    }
    free(copy);
}

static void note(const char *format, ...) {
    const char *log = getenv("HIDTALLY_HIDRAW_LOG");
    if (log == NULL) return;
    char line[128];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length <= 0) return;
    REAL(int, open, (const char *, int, ...));
    REAL(int, close, (int));
    const int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, line, (size_t)length) < 0) {
        /* the log is the test's; a lost line shows there as a missing open */
    }
    real_close(fd);
}

/* The stand-in for a path the program asks for, or the path itself. */
static const char *redirected(const char *path) {
    const char *stand_in = getenv("HIDTALLY_HIDRAW_CLASS");
    if (stand_in == NULL || path == NULL) return path;
    const size_t length = sizeof class_directory - 1;
    if (strncmp(path, class_directory, length) == 0 &&
        (path[length] == '\0' || (path[length] == '/' && path[length + 1] == '\0'))) {
        return stand_in;
    }
    return path;
}

/* The node number of a /dev/hidrawN path, or -1. */
static int node_number(const char *path) {
    if (path == NULL || strncmp(path, node_prefix, sizeof node_prefix - 1) != 0) return -1;
    const char *digits = path + sizeof node_prefix - 1;
    if (*digits < '0' || *digits > '9') return -1;
    char *end;
    const long n = strtol(digits, &end, 10);
    return *end == '\0' && n < MAX_NODES ? (int)n : -1;
}

static int open_node(int n, int flags) {
    if (nodes[n].state == ABSENT) {
        errno = ENOENT;
        return -1;
    }
    const int access = flags & O_ACCMODE;
    note("open hidraw%d %s %s\n", n,
         access == O_RDWR ? "rdwr" : access == O_WRONLY ? "wronly" : "rdonly",
         (flags & O_CLOEXEC) ? "cloexec" : "inherited");
    if (nodes[n].state == REFUSED) {
        errno = EACCES;
        return -1;
    }
    REAL(int, open, (const char *, int, ...));
    const int fd = real_open("/dev/null", access | (flags & O_CLOEXEC));
    if (getenv("HIDTALLY_HIDRAW_MEMORY_RUNS_OUT") != NULL) memory_gone = 1;
    if (fd >= 0 && fd < MAX_DESCRIPTORS) node_of_descriptor[fd] = n + 1;
    return fd;
}

static mode_t mode_of(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

#define OPEN_LIKE(name)                                    \
    int SIMULATED(name)(const char *path, int flags, ...) { \
        va_list args;                                      \
        va_start(args, flags);                             \
        const mode_t mode = mode_of(flags, args);          \
        va_end(args);                                      \
        const int n = node_number(path);                   \
        if (n >= 0) return open_node(n, flags);            \
        REAL(int, name, (const char *, int, ...));         \
        return real_##name(redirected(path), flags, mode); \
    }

#define OPENAT_LIKE(name)                                       \
    int SIMULATED(name)(int dir, const char *path, int flags, ...) { \
        va_list args;                                           \
        va_start(args, flags);                                  \
        const mode_t mode = mode_of(flags, args);               \
        va_end(args);                                           \
        const int n = node_number(path);                        \
        if (n >= 0) return open_node(n, flags);                 \
        REAL(int, name, (int, const char *, int, ...));         \
        return real_##name(dir, redirected(path), flags, mode); \
    }

OPEN_LIKE(open)
OPEN_LIKE(open64)
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

/* A fortified program (_FORTIFY_SOURCE) calls these where its open's flags
   are not known when it is compiled: the same opens, with the flags checked
   for a missing mode, which none of the program's needs. */
#define FORTIFIED_OPEN_LIKE(name)                          \
    int SIMULATED(name)(const char *path, int flags) {     \
        const int n = node_number(path);                   \
        if (n >= 0) return open_node(n, flags);            \
        REAL(int, name, (const char *, int));              \
        return real_##name(redirected(path), flags);       \
    }

#define FORTIFIED_OPENAT_LIKE(name)                          \
    int SIMULATED(name)(int dir, const char *path, int flags) { \
        const int n = node_number(path);                     \
        if (n >= 0) return open_node(n, flags);              \
        REAL(int, name, (int, const char *, int));           \
        return real_##name(dir, redirected(path), flags);    \
    }

FORTIFIED_OPEN_LIKE(__open_2)
FORTIFIED_OPEN_LIKE(__open64_2)
FORTIFIED_OPENAT_LIKE(__openat_2)
FORTIFIED_OPENAT_LIKE(__openat64_2)

DIR *SIMULATED(opendir)(const char *path) {
    REAL(DIR *, opendir, (const char *));
    return real_opendir(redirected(path));
}

/* Answers HIDIOCGRAWINFO on an opened node; false for every other call. */
static int answer_ioctl(int fd, unsigned long request, void *arg) {
    if (fd < 0 || fd >= MAX_DESCRIPTORS || node_of_descriptor[fd] == 0 ||
        request != HIDIOCGRAWINFO) {
        return 0;
    }
    const struct node *node = &nodes[node_of_descriptor[fd] - 1];
    struct hidraw_devinfo *info = arg;
    info->bustype = 3; /* BUS_USB */
    info->vendor = (short)node->vid;
    info->product = (short)node->pid;
    return 1;
}

#define IOCTL_LIKE(name)                                  \
    int SIMULATED(name)(int fd, unsigned long request, ...) { \
        va_list args;                                     \
        va_start(args, request);                          \
        void *arg = va_arg(args, void *);                 \
        va_end(args);                                     \
        if (answer_ioctl(fd, request, arg)) return 0;     \
        REAL(int, name, (int, unsigned long, ...));       \
        return real_##name(fd, request, arg);             \
    }

IOCTL_LIKE(ioctl)
IOCTL_LIKE(__ioctl_time64)

int SIMULATED(close)(int fd) {
    if (fd >= 0 && fd < MAX_DESCRIPTORS && node_of_descriptor[fd] != 0) {
        note("close hidraw%d\n", node_of_descriptor[fd] - 1);
        node_of_descriptor[fd] = 0;
    }
    REAL(int, close, (int));
    return real_close(fd);
}
