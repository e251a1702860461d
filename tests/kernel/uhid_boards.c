/* More HID devices than the guest's USB gadgets can give, through the
 * kernel's uhid: COUNT devices of one identity, all with the serial UNIQ (the
 * HID device's HID_UNIQ), each a vendor-defined 64-byte report as a board
 * has. They have no USB parent, so no udev rule that matches a USB device
 * applies to them.
 *   uhid_boards COUNT VID PID UNIQ      (VID and PID in hex)
 * Writes "created COUNT" once the kernel has taken every device, then keeps
 * them until it is told to stop (SIGTERM or SIGINT); closing /dev/uhid takes
 * each away. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const unsigned char report_descriptor[] = {
    0x06, 0x00, 0xff,       /* usage page: vendor-defined */
    0x09, 0x01,             /* usage 1 */
    0xa1, 0x01,             /* collection: application */
    0x15, 0x00, 0x26, 0xff, 0x00, 0x75, 0x08, 0x95, 0x40, /* 64 bytes 0-255 */
    0x09, 0x01, 0x81, 0x02, /* input */
    0x09, 0x01, 0x91, 0x02, /* output */
    0xc0,
};

static volatile sig_atomic_t stopping;
static void stop(int signal_number) { (void)signal_number; stopping = 1; }

static unsigned long number(const char *text, int base, unsigned long limit, const char *what) {
    char *end = NULL;
    errno = 0;
    unsigned long value = strtoul(text, &end, base);
    if (errno != 0 || end == text || *end != '\0' || value > limit) {
        fprintf(stderr, "uhid_boards: %s '%s' is not a number up to %lu\n", what, text, limit);
        exit(2);
    }
    return value;
}

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: uhid_boards COUNT VID PID UNIQ\n");
        return 2;
    }
    const unsigned long count = number(argv[1], 10, 1000, "COUNT");
    const unsigned long vendor = number(argv[2], 16, 0xffff, "VID");
    const unsigned long product = number(argv[3], 16, 0xffff, "PID");

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    struct pollfd *polled = calloc(count, sizeof *polled);
    if (polled == NULL) return 1;
    for (unsigned long i = 0; i < count; ++i) {
        int descriptor = open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (descriptor < 0) {
            perror("uhid_boards: /dev/uhid");
            return 1;
        }
        struct uhid_event event;
        memset(&event, 0, sizeof event);
        event.type = UHID_CREATE2;
        snprintf((char *)event.u.create2.name, sizeof event.u.create2.name, "uhid board %s %lu",
                 argv[4], i);
        snprintf((char *)event.u.create2.uniq, sizeof event.u.create2.uniq, "%s", argv[4]);
        snprintf((char *)event.u.create2.phys, sizeof event.u.create2.phys, "uhid-boards/%lu", i);
        event.u.create2.rd_size = sizeof report_descriptor;
        event.u.create2.bus = 0x03; /* BUS_USB */
        event.u.create2.vendor = (unsigned)vendor;
        event.u.create2.product = (unsigned)product;
        memcpy(event.u.create2.rd_data, report_descriptor, sizeof report_descriptor);
        if (write(descriptor, &event, sizeof event) != (ssize_t)sizeof event) {
            perror("uhid_boards: UHID_CREATE2");
            return 1;
        }
        polled[i].fd = descriptor;
        polled[i].events = POLLIN;
    }
    printf("created %lu\n", count);
    fflush(stdout);

    /* The kernel's events (start, open, close) are read and dropped, so its
     * queue of them never fills. */
    while (!stopping) {
        if (poll(polled, count, -1) < 0) {
            if (errno == EINTR) continue;
            perror("uhid_boards: poll");
            return 1;
        }
        for (unsigned long i = 0; i < count; ++i) {
            if (polled[i].revents & POLLIN) {
                struct uhid_event event;
                if (read(polled[i].fd, &event, sizeof event) < 0 && errno != EAGAIN && errno != EINTR) {
                    perror("uhid_boards: read");
                    return 1;
                }
            }
        }
    }
    for (unsigned long i = 0; i < count; ++i) close(polled[i].fd);
    free(polled);
    return 0;
}
