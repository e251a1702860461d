/* Runs a Windows program and writes its whole exit code, in hex, into the
   file that HIDTALLY_EXIT_CODE_FILE names: Wine hands Unix only the low 8
   bits of a Windows exit code (0xC0000017 reads as 23).
     exit_code.exe PROGRAM
   The program gets this process's standard handles. Status 0 once the code
   is written, 2 for a wrong call, 3 when the program cannot be run. Built as
   an x86-64 program in both Windows builds: it starts 32-bit programs too,
   and starts at once where 32-bit Wine runs under an emulator. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

int wmain(int argc, wchar_t** argv) {
    const wchar_t* codeFile = _wgetenv(L"HIDTALLY_EXIT_CODE_FILE");
    if (argc != 2 || codeFile == NULL) {
        fputs("usage: HIDTALLY_EXIT_CODE_FILE=FILE exit_code.exe PROGRAM\n", stderr);
        return 2;
    }
    STARTUPINFOW startup = {0};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    if (!CreateProcessW(argv[1], NULL, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "exit_code: cannot run the program: error %lu\n", GetLastError());
        return 3;
    }
    DWORD code = 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    const BOOL known = GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    FILE* out = _wfopen(codeFile, L"w");
    if (!known || out == NULL) return 3;
    fprintf(out, "0x%08lX\n", code);
    return fclose(out) == 0 ? 0 : 3;
}
