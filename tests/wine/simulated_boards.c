/* Simulated boards for Wine's own HID stack.

   Preloaded (LD_PRELOAD) into the Unix side of a Wine session, this object
   answers the udev calls of Wine's bus driver (winebus.so) with hidraw
   devices of its own, and the driver's open and ioctl calls on their device
   nodes. Wine then presents them to Windows programs exactly as it presents
   real hidraw devices: SetupAPI, hidclass and hid.dll are all Wine's own.

   The boards are named by HIDTALLY_SIMULATED_BOARDS, a list separated by
   spaces: VID:PID:SERIAL[:INTERFACE], the ids in hexadecimal. An interface
   number gives the device the "&mi_0N" of a USB composite device.

   Only winebus.so's calls are answered: every other caller of libudev in
   the same process (wineusb.so) gets the real library, and every other open
   and ioctl goes to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

/* Bounds the boards, devices and entries tables alike. parse_boards stops at this number and
   leaves the rest of the list unread. */
#define MAX_BOARDS 256

/* A vendor-defined collection with 64-byte input and output reports, the
   shape of a USB-IO2's interface; hidclass needs a descriptor it can parse. */
static const unsigned char report_descriptor[] = {
    0x06, 0x00, 0xFF,  /* Usage Page (vendor 0xFF00) */
    0x09, 0x01,        /* Usage (1) */
    0xA1, 0x01,        /* Collection (Application) */
    0x15, 0x00,        /*   Logical Minimum (0) */
    0x26, 0xFF, 0x00,  /*   Logical Maximum (255) */
    0x75, 0x08,        /*   Report Size (8) */
    0x95, 0x40,        /*   Report Count (64) */
    0x09, 0x01,        /*   Usage (1) */
    0x81, 0x02,        /*   Input (Data, Variable, Absolute) */
    0x09, 0x01,        /*   Usage (1) */
    0x91, 0x02,        /*   Output (Data, Variable, Absolute) */
    0xC0,              /* End Collection */
};

/* The values double as the second index of the devices table, so they must stay 0, 1 and 2, in
   step with its size of 3 and the loop in udev_device_new_from_syspath. */
enum kind { HIDRAW, HID_PARENT, USB_PARENT };

/* One udev device: a board's hidraw node, or one of its parents. */
struct device {
    /* Index into boards and the first index into devices; a node finds its parents through it. */
    int board;
    enum kind kind;
    char syspath[128];
    /* Filled for the HIDRAW device only. */
    char devnode[64];
    /* Filled for the two parents only, as newline-separated KEY=value text. */
    char uevent[512];
};

/* The name points into the devices table, which is static, so nothing here is ever freed. */
struct list_entry {
    struct list_entry *next;
    const char *name;
};

struct board {
    unsigned vid, pid;
    char serial[64];
    int interface; /* -1: none */
    int descriptor; /* the node's descriptor as winebus opened it, or -1 */
    /* The other end of the node's socket pair, or -1 before the first open. It is kept only so
       that this end stays open. */
    int peer;
};

/* This table and the ones below are filled once at load time. Static storage starts zeroed, which
   is what leaves the next pointer of the last list entry NULL. */
static struct board boards[MAX_BOARDS];
static int board_count;
static struct device devices[MAX_BOARDS][3];
static struct list_entry entries[MAX_BOARDS];
/* The objects handed to winebus: their addresses are all that matters. */
static char fake_udev, fake_enumerate, fake_monitor;
/* Set by the match on "hidraw" and not cleared afterwards: there is one enumerate object for all
   of winebus's enumerations, and so one flag. */
static int enumerate_hidraw;
/* -1 means the pipe is not made yet. The first monitor creates it and later ones share it. */
static int monitor_pipe[2] = {-1, -1};

/* Turns each item of the list into a board, its three devices and a list entry. "1352:0120:ABC:1"
   as the first item gives the USB path /sys/devices/hidtally/usb1/1-1, the HID path below it
   ending in /0003:1352:0120.0001, the hidraw path below that ending in /hidraw/hidraw0, and the
   node /dev/hidtally-board-0. */
static void parse_boards(void) {
    const char *spec = getenv("HIDTALLY_SIMULATED_BOARDS");
    if (spec == NULL) return;
    /* strtok_r writes into the string it splits, and the one from getenv belongs to the
       environment. */
    char *copy = strdup(spec);
    if (copy == NULL) return;
    char *save = NULL;
    for (char *item = strtok_r(copy, " \t\n", &save); item != NULL && board_count < MAX_BOARDS;
         item = strtok_r(NULL, " \t\n", &save)) {
        struct board *b = &boards[board_count];
        char serial[64] = "";
        int interface = -1;
        /* The ids and a serial of at least one character are required; "1352:0120" yields 2 and is
           skipped. A skipped item uses up no slot, since board_count rises only further down, and
           the next item overwrites whatever was stored. Without a fourth field the result is 3 and
           interface keeps its -1. */
        if (sscanf(item, "%x:%x:%63[^:]:%d", &b->vid, &b->pid, serial, &interface) < 3) continue;
        snprintf(b->serial, sizeof b->serial, "%s", serial);
        b->interface = interface;
        /* Must not stay at the zero of static storage: board_of_descriptor would then take
           descriptor 0, standard input, for this board. */
        b->descriptor = -1;
        b->peer = -1;

        const int n = board_count++;
        struct device *raw = &devices[n][HIDRAW], *hid = &devices[n][HID_PARENT],
                      *usb = &devices[n][USB_PARENT];
        raw->board = hid->board = usb->board = n;
        raw->kind = HIDRAW;
        hid->kind = HID_PARENT;
        usb->kind = USB_PARENT;
        snprintf(usb->syspath, sizeof usb->syspath, "/sys/devices/hidtally/usb1/1-%d", n + 1);
        /* The masks keep each id to the four digits of a 16-bit value: 0x11352 is written as 1352. */
        snprintf(hid->syspath, sizeof hid->syspath, "/sys/devices/hidtally/usb1/1-%d/0003:%04X:%04X.%04X",
                 n + 1, b->vid & 0xFFFF, b->pid & 0xFFFF, n + 1);
        snprintf(raw->syspath, sizeof raw->syspath,
                 "/sys/devices/hidtally/usb1/1-%d/0003:%04X:%04X.%04X/hidraw/hidraw%d", n + 1,
                 b->vid & 0xFFFF, b->pid & 0xFFFF, n + 1, n);
        /* Has to begin with the prefix that board_of_node tests, or open() would pass the path on
           to the C library. */
        snprintf(raw->devnode, sizeof raw->devnode, "/dev/hidtally-board-%d", n);
        /* Stays empty for a board without an interface number; with interface 1 it makes HID_PHYS
           end in "/input1". This is the only place where the number reaches winebus. */
        char input[24] = "";
        if (interface >= 0) snprintf(input, sizeof input, "/input%d", interface);
        snprintf(hid->uevent, sizeof hid->uevent,
                 "DRIVER=hid-generic\nHID_ID=0003:%08X:%08X\nHID_NAME=Simulated board %d\n"
                 "HID_PHYS=usb-hidtally-1-%d%s\nHID_UNIQ=%s\n",
                 b->vid, b->pid, n, n + 1, input, b->serial);
        /* The same ids as HID_ID: winebus lets PRODUCT override them. */
        snprintf(usb->uevent, sizeof usb->uevent, "PRODUCT=%x/%x/100\nTYPE=0/0/0\n", b->vid,
                 b->pid);
        /* Only the hidraw device is listed; the parents are reached from it. */
        entries[n].name = raw->syspath;
        if (n > 0) entries[n - 1].next = &entries[n];
    }
    free(copy);
}

/* Runs when the object is loaded. An open() or ioctl() that comes even earlier finds board_count
   at 0 and goes to the C library. */
__attribute__((constructor)) static void start(void) { parse_boards(); }

/* dladdr maps the caller's return address to the shared object that holds it, and the part of its
   path after the last slash is compared. An address it cannot place counts as not winebus. */
static int from_winebus(const void *caller) {
    Dl_info info;
    if (dladdr(caller, &info) == 0 || info.dli_fname == NULL) return 0;
    const char *name = strrchr(info.dli_fname, '/');
    return strcmp(name != NULL ? name + 1 : info.dli_fname, "winebus.so") == 0;
}

/* Tells a simulated device from one of the real libudev by its address alone: inside the table it
   is ours, anything else, NULL included, yields NULL and the call is forwarded. */
static struct device *device_of(const void *p) {
    const char *c = p;
    if (c < (const char *)devices || c >= (const char *)(devices + MAX_BOARDS)) return NULL;
    return (struct device *)p;
}

static int is_entry(const void *p) {
    const char *c = p;
    return c >= (const char *)entries && c < (const char *)(entries + MAX_BOARDS);
}

/* The real function of the same name: libudev for everyone but winebus. */
static void *real(const char *name) {
    /* RTLD_NEXT looks only in objects after this one in the search order. A libudev that was
       itself loaded with dlopen may not be among them, hence the second lookup by library name. */
    void *f = dlsym(RTLD_NEXT, name);
    if (f == NULL) {
        /* The handle is not closed, because the function pointer taken from it is kept and used
           for the rest of the process. */
        void *udev = dlopen("libudev.so.1", RTLD_LAZY);
        if (udev != NULL) f = dlsym(udev, name);
    }
    return f;
}

/* Must be the last statement of a function: it declares a variable and returns. Each use has its
   own static pointer, so the lookup happens once per function; a failed lookup is tried again at
   the next call and gives 0 or NULL. */
#define FORWARD(type, name, params, args)                    \
    static type (*real_fn) params = NULL;                    \
    if (real_fn == NULL) real_fn = (type(*) params)real(name); \
    if (real_fn == NULL) return (type)0;                     \
    return real_fn args

/* Incomplete types are enough, as the functions below only pass pointers on or compare them;
   libudev's header is not needed. */
struct udev;
struct udev_device;
struct udev_enumerate;
struct udev_list_entry;
struct udev_monitor;

/* The one hook that looks at its caller. The address of fake_udev then marks winebus's later
   calls, whose objects all derive from it. The return address has to be taken here, since inside a
   helper it would point back into this object. */
struct udev *udev_new(void) {
    if (from_winebus(__builtin_return_address(0))) return (struct udev *)&fake_udev;
    FORWARD(struct udev *, "udev_new", (void), ());
}

struct udev *udev_unref(struct udev *udev) {
    /* The simulated objects are static and carry no reference count, so a release has nothing to
       do; NULL is the answer libudev gives as well. */
    if ((void *)udev == &fake_udev) return NULL;
    FORWARD(struct udev *, "udev_unref", (struct udev *), (udev));
}

struct udev_enumerate *udev_enumerate_new(struct udev *udev) {
    if ((void *)udev == &fake_udev) return (struct udev_enumerate *)&fake_enumerate;
    FORWARD(struct udev_enumerate *, "udev_enumerate_new", (struct udev *), (udev));
}

int udev_enumerate_add_match_subsystem(struct udev_enumerate *e, const char *subsystem) {
    if ((void *)e == &fake_enumerate) {
        /* Matches on other subsystems are accepted but add nothing to the list. */
        if (subsystem != NULL && strcmp(subsystem, "hidraw") == 0) enumerate_hidraw = 1;
        return 0;
    }
    FORWARD(int, "udev_enumerate_add_match_subsystem", (struct udev_enumerate *, const char *),
            (e, subsystem));
}

int udev_enumerate_scan_devices(struct udev_enumerate *e) {
    /* Nothing to scan: the list was built when the object was loaded. */
    if ((void *)e == &fake_enumerate) return 0;
    FORWARD(int, "udev_enumerate_scan_devices", (struct udev_enumerate *), (e));
}

struct udev_list_entry *udev_enumerate_get_list_entry(struct udev_enumerate *e) {
    if ((void *)e == &fake_enumerate) {
        /* NULL is an empty list. Without a match on "hidraw" the boards stay hidden, so an
           enumeration of other subsystems does not meet them. */
        return enumerate_hidraw && board_count > 0 ? (struct udev_list_entry *)&entries[0] : NULL;
    }
    FORWARD(struct udev_list_entry *, "udev_enumerate_get_list_entry", (struct udev_enumerate *),
            (e));
}

struct udev_enumerate *udev_enumerate_unref(struct udev_enumerate *e) {
    if ((void *)e == &fake_enumerate) return NULL;
    FORWARD(struct udev_enumerate *, "udev_enumerate_unref", (struct udev_enumerate *), (e));
}

struct udev_list_entry *udev_list_entry_get_next(struct udev_list_entry *entry) {
    /* NULL after the last board ends the caller's walk. */
    if (is_entry(entry)) return (struct udev_list_entry *)((struct list_entry *)entry)->next;
    FORWARD(struct udev_list_entry *, "udev_list_entry_get_next", (struct udev_list_entry *),
            (entry));
}

const char *udev_list_entry_get_name(struct udev_list_entry *entry) {
    if (is_entry(entry)) return ((struct list_entry *)entry)->name;
    FORWARD(const char *, "udev_list_entry_get_name", (struct udev_list_entry *), (entry));
}

/* Usually given a name from the enumeration, which leads to the board's HIDRAW device, but the
   paths of both parents are found too. The whole path must match, as a parent's path is the
   beginning of its child's. */
struct udev_device *udev_device_new_from_syspath(struct udev *udev, const char *syspath) {
    if ((void *)udev == &fake_udev) {
        for (int n = 0; n < board_count; ++n) {
            for (int k = 0; k < 3; ++k) {
                if (syspath != NULL && strcmp(devices[n][k].syspath, syspath) == 0) {
                    return (struct udev_device *)&devices[n][k];
                }
            }
        }
        errno = ENODEV;
        return NULL;
    }
    FORWARD(struct udev_device *, "udev_device_new_from_syspath", (struct udev *, const char *),
            (udev, syspath));
}

struct udev_device *udev_device_ref(struct udev_device *device) {
    /* References are not counted: the device lives in a static table and stays valid after any
       number of unrefs. */
    if (device_of(device)) return device;
    FORWARD(struct udev_device *, "udev_device_ref", (struct udev_device *), (device));
}

struct udev_device *udev_device_unref(struct udev_device *device) {
    if (device_of(device)) return NULL;
    FORWARD(struct udev_device *, "udev_device_unref", (struct udev_device *), (device));
}

/* Walks upwards only: a hidraw device has a "hid" and a "usb" parent, a HID parent just the "usb"
   one, and the USB parent none. A NULL devtype matches any type, while "usb_interface" finds
   nothing. */
struct udev_device *udev_device_get_parent_with_subsystem_devtype(struct udev_device *device,
                                                                  const char *subsystem,
                                                                  const char *devtype) {
    struct device *d = device_of(device);
    if (d != NULL) {
        if (subsystem == NULL) return NULL;
        if (strcmp(subsystem, "hid") == 0 && d->kind == HIDRAW) {
            return (struct udev_device *)&devices[d->board][HID_PARENT];
        }
        if (strcmp(subsystem, "usb") == 0 && d->kind != USB_PARENT &&
            (devtype == NULL || strcmp(devtype, "usb_device") == 0)) {
            return (struct udev_device *)&devices[d->board][USB_PARENT];
        }
        return NULL;
    }
    FORWARD(struct udev_device *, "udev_device_get_parent_with_subsystem_devtype",
            (struct udev_device *, const char *, const char *), (device, subsystem, devtype));
}

const char *udev_device_get_devnode(struct udev_device *device) {
    struct device *d = device_of(device);
    /* The parents have no device node, so only the hidraw device names one. */
    if (d != NULL) return d->kind == HIDRAW ? d->devnode : NULL;
    FORWARD(const char *, "udev_device_get_devnode", (struct udev_device *), (device));
}

const char *udev_device_get_syspath(struct udev_device *device) {
    struct device *d = device_of(device);
    if (d != NULL) return d->syspath;
    FORWARD(const char *, "udev_device_get_syspath", (struct udev_device *), (device));
}

const char *udev_device_get_subsystem(struct udev_device *device) {
    struct device *d = device_of(device);
    if (d != NULL) return d->kind == HIDRAW ? "hidraw" : d->kind == HID_PARENT ? "hid" : "usb";
    FORWARD(const char *, "udev_device_get_subsystem", (struct udev_device *), (device));
}

const char *udev_device_get_sysattr_value(struct udev_device *device, const char *name) {
    struct device *d = device_of(device);
    if (d != NULL) {
        /* The uevent text is the only attribute offered. Every other name gives NULL, as an
           attribute that does not exist. */
        if (name != NULL && strcmp(name, "uevent") == 0 && d->kind != HIDRAW) return d->uevent;
        return NULL;
    }
    FORWARD(const char *, "udev_device_get_sysattr_value", (struct udev_device *, const char *),
            (device, name));
}

const char *udev_device_get_property_value(struct udev_device *device, const char *key) {
    if (device_of(device)) return NULL;
    FORWARD(const char *, "udev_device_get_property_value", (struct udev_device *, const char *),
            (device, key));
}

const char *udev_device_get_action(struct udev_device *device) {
    if (device_of(device)) return "add";
    FORWARD(const char *, "udev_device_get_action", (struct udev_device *), (device));
}

/* The monitor never reports an event: its descriptor is a pipe nobody writes. */
struct udev_monitor *udev_monitor_new_from_netlink(struct udev *udev, const char *name) {
    if ((void *)udev == &fake_udev) {
        /* The write end stays open in monitor_pipe[1]; if it were closed, a poll of the read end
           would report a hangup instead of staying quiet. */
        if (monitor_pipe[0] < 0 && pipe2(monitor_pipe, O_CLOEXEC) != 0) return NULL;
        return (struct udev_monitor *)&fake_monitor;
    }
    FORWARD(struct udev_monitor *, "udev_monitor_new_from_netlink", (struct udev *, const char *),
            (udev, name));
}

int udev_monitor_filter_add_match_subsystem_devtype(struct udev_monitor *m, const char *subsystem,
                                                    const char *devtype) {
    if ((void *)m == &fake_monitor) return 0;
    FORWARD(int, "udev_monitor_filter_add_match_subsystem_devtype",
            (struct udev_monitor *, const char *, const char *), (m, subsystem, devtype));
}

int udev_monitor_enable_receiving(struct udev_monitor *m) {
    if ((void *)m == &fake_monitor) return 0;
    FORWARD(int, "udev_monitor_enable_receiving", (struct udev_monitor *), (m));
}

int udev_monitor_get_fd(struct udev_monitor *m) {
    /* The read end remains the property of this object; the caller is meant to poll it, not to
       close it. */
    if ((void *)m == &fake_monitor) return monitor_pipe[0];
    FORWARD(int, "udev_monitor_get_fd", (struct udev_monitor *), (m));
}

struct udev_device *udev_monitor_receive_device(struct udev_monitor *m) {
    if ((void *)m == &fake_monitor) return NULL;
    FORWARD(struct udev_device *, "udev_monitor_receive_device", (struct udev_monitor *), (m));
}

struct udev_monitor *udev_monitor_unref(struct udev_monitor *m) {
    if ((void *)m == &fake_monitor) return NULL;
    FORWARD(struct udev_monitor *, "udev_monitor_unref", (struct udev_monitor *), (m));
}

/* A board's node is one end of a socket pair. The other end stays open, so
   that winebus, polling the node for input reports, waits instead of
   reading end-of-file. */
static int board_of_node(const char *path) {
    /* The size less one leaves out the terminating zero, so the comparison covers the prefix
       alone. It is a quick way out for the many other paths that pass through open(). */
    static const char prefix[] = "/dev/hidtally-board-";
    if (path == NULL || strncmp(path, prefix, sizeof prefix - 1) != 0) return -1;
    /* The full name decides: a node numbered beyond the last board is not ours and goes to the C
       library. */
    for (int n = 0; n < board_count; ++n) {
        if (strcmp(devices[n][HIDRAW].devnode, path) == 0) return n;
    }
    return -1;
}

/* Stands in for opening the node. SOCK_SEQPACKET keeps message boundaries, so reports would not
   run together as they could in a byte stream. The board remembers the pair of its latest open,
   and ioctl recognises the node by that descriptor. */
static int open_node(int n) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    boards[n].descriptor = pair[0];
    boards[n].peer = pair[1];
    return pair[0];
}

/* winebus opens its nodes with open() (it imports no open64). */
int open(const char *path, int flags, ...) {
    const int n = board_of_node(path);
    if (n >= 0) return open_node(n);
    mode_t mode = 0;
    /* The caller passes a mode only when the call may create a file; reading one in other cases
       would fetch an argument that was never given. */
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    static int (*real_open)(const char *, int, ...) = NULL;
    /* Looked up directly and not through real(), whose fallback searches libudev. */
    if (real_open == NULL) real_open = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open");
    if (real_open == NULL) {
        errno = ENOSYS;
        return -1;
    }
    return real_open(path, flags, mode);
}

static int board_of_descriptor(int fd) {
    /* Boards not opened yet hold -1, so without this test a call on descriptor -1 would be
       answered as if it were the first of them. */
    if (fd < 0) return -1;
    for (int n = 0; n < board_count; ++n) {
        if (boards[n].descriptor == fd) return n;
    }
    return -1;
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    /* The optional argument is fetched as a pointer whatever the request, and handed on unchanged
       when the descriptor is not a board's. */
    void *arg = va_arg(args, void *);
    va_end(args);

    const int n = board_of_descriptor(fd);
    if (n < 0) {
        static int (*real_ioctl)(int, unsigned long, ...) = NULL;
        if (real_ioctl == NULL) real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
        if (real_ioctl == NULL) {
            errno = ENOSYS;
            return -1;
        }
        return real_ioctl(fd, request, arg);
    }

    if (request == HIDIOCGRDESCSIZE) {
        *(int *)arg = (int)sizeof report_descriptor;
        return 0;
    }
    if (request == HIDIOCGRDESC) {
        struct hidraw_report_descriptor *d = arg;
        /* The caller states in size how many bytes it wants. The 25 of the descriptor are the most
           it gets, and a smaller size gets just the beginning. */
        if (d->size > sizeof report_descriptor) d->size = sizeof report_descriptor;
        memcpy(d->value, report_descriptor, d->size);
        return 0;
    }
    if (request == HIDIOCGRAWINFO) {
        struct hidraw_devinfo *info = arg;
        info->bustype = 3; /* BUS_USB */
        /* The structure's id fields are signed 16-bit: 0xFFFE is stored as -2, with the same bits. */
        info->vendor = (short)boards[n].vid;
        info->product = (short)boards[n].pid;
        return 0;
    }
    /* The request number carries the length of the caller's buffer, so it differs from caller to
       caller. Only its type and number are compared, and the length is taken from it as the limit
       for snprintf. */
    if (_IOC_TYPE(request) == 'H' && _IOC_NR(request) == _IOC_NR(HIDIOCGRAWNAME(0))) {
        const int length = snprintf(arg, _IOC_SIZE(request), "Simulated board %d", n);
        /* The length counts the terminating zero: "Simulated board 7" has 17 characters and
           returns 18. */
        return length < 0 ? -1 : length + 1;
    }
    /* Any other request on a board's node, such as one for a feature report, is refused here and
       never reaches the socket behind it. */
    errno = EINVAL;
    return -1;
}
