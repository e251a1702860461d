/* Lists the present HID interfaces as SetupAPI enumerates them, one line
   each: vendor id, product id (in hexadecimal, "----" where the attributes
   cannot be read) and the device path. The tests take their expectations
   from this listing, made apart from the program under test: the handle
   asks for no access at all, and nothing of the program's code is used.

     hid_lister [--at-least N]

   With --at-least, waits until SetupAPI lists at least N interfaces whose
   attributes can be read: Wine presents simulated devices one by one some
   time after the session starts, and a device just listed may not answer
   yet. 126 of them take 10-30 s on an idle machine and far longer on a busy
   one, above all for a 32-bit lister under an emulator, so the bound,
   twenty minutes (within the test's thirty), is there only to end a
   session that presents nothing. Exits with 2 when they never all appear. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <setupapi.h>
#include <hidsdi.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#define MAX_LISTED 1024

struct listed {
    WCHAR path[512];
    int has_ids;
    USHORT vid, pid;
};

static struct listed listed[MAX_LISTED];

static int list_interfaces(void) {
    GUID hid;
    HidD_GetHidGuid(&hid);
    HDEVINFO set = SetupDiGetClassDevsW(&hid, NULL, NULL, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    SP_DEVICE_INTERFACE_DATA data;
    data.cbSize = sizeof data;
    for (DWORD i = 0; count < MAX_LISTED && SetupDiEnumDeviceInterfaces(set, NULL, &hid, i, &data); ++i) {
        union {
            SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
            unsigned char bytes[sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) + sizeof listed[0].path];
        } buffer;
        buffer.detail.cbSize = sizeof buffer.detail;
        if (!SetupDiGetDeviceInterfaceDetailW(set, &data, &buffer.detail, sizeof buffer, NULL, NULL)) {
            continue;
        }
        struct listed *entry = &listed[count++];
        wcsncpy(entry->path, buffer.detail.DevicePath, 511);
        entry->path[511] = 0;
        entry->has_ids = 0;
        HANDLE device = CreateFileW(entry->path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                    OPEN_EXISTING, 0, NULL);
        if (device != INVALID_HANDLE_VALUE) {
            HIDD_ATTRIBUTES attributes;
            attributes.Size = sizeof attributes;
            if (HidD_GetAttributes(device, &attributes)) {
                entry->has_ids = 1;
                entry->vid = attributes.VendorID;
                entry->pid = attributes.ProductID;
            }
            CloseHandle(device);
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return count;
}

/* How many of the first `count` listed interfaces answered with their ids. */
static int with_ids(int count) {
    int answered = 0;
    for (int i = 0; i < count; ++i) answered += listed[i].has_ids;
    return answered;
}

int main(int argc, char **argv) {
    int at_least = 0;
    if (argc == 3 && strcmp(argv[1], "--at-least") == 0) at_least = atoi(argv[2]);

    const DWORD start = GetTickCount();
    int count;
    while (with_ids(count = list_interfaces()) < at_least && GetTickCount() - start < 1200000) {
        Sleep(100);
    }

    for (int i = 0; i < count; ++i) {
        if (listed[i].has_ids) {
            printf("%04x %04x %ls\n", listed[i].vid, listed[i].pid, listed[i].path);
        } else {
            printf("---- ---- %ls\n", listed[i].path);
        }
    }
    return with_ids(count) < at_least ? 2 : 0;
}
