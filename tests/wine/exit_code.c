/* Runs a Windows program and writes its whole exit code, in hex, into the
   file that HIDTALLY_EXIT_CODE_FILE names: Wine hands Unix only the low 8
   bits of a Windows exit code (0xC0000017 reads as 23).
     exit_code.exe PROGRAM [ARGUMENTS...]
   The program gets the arguments, as CommandLineToArgvW will split them
   again, and this process's standard handles. Its code is asked of the
   Windows side: the Unix status of an emulated 32-bit program is lost when
   Wine's server ends a process that is slow to leave after its last thread
   (SIGKILL, 137), which a busy machine makes happen. Status 0 once the code
   is written, 2 for a wrong call, 3 when the program cannot be run. Built as
   an x86-64 program in both Windows builds: it starts 32-bit programs too,
   and starts at once where 32-bit Wine runs under an emulator. The program
   runs in a job that ends it when this process ends. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* ARGUMENT appended to LINE as the C runtime's argument parser reads it
   back: quoted where it is empty or holds a space, a tab or a quote, with
   the backslashes before a quote (or before the closing one) doubled. */
static size_t append_argument(wchar_t* line, size_t used, const wchar_t* argument) {
    if (used) line[used++] = L' ';
    if (*argument && !wcspbrk(argument, L" \t\"")) {
        wcscpy(line + used, argument);
        return used + wcslen(argument);
    }
    line[used++] = L'"';
    for (const wchar_t* c = argument;; ++c) {
        size_t backslashes = 0;
        while (*c == L'\\') { ++backslashes; ++c; }
        if (*c == L'\0' || *c == L'"') {
            /* Doubled before a quote of the argument's or the closing one. */
            for (size_t i = 0; i < backslashes * 2; ++i) line[used++] = L'\\';
            if (*c == L'\0') break;
            line[used++] = L'\\';
            line[used++] = L'"';
        } else {
            for (size_t i = 0; i < backslashes; ++i) line[used++] = L'\\';
            line[used++] = *c;
        }
    }
    line[used++] = L'"';
    line[used] = L'\0';
    return used;
}

int wmain(int argc, wchar_t** argv) {
    const wchar_t* codeFile = _wgetenv(L"HIDTALLY_EXIT_CODE_FILE");
    if (argc < 2 || codeFile == NULL) {
        fputs("usage: HIDTALLY_EXIT_CODE_FILE=FILE exit_code.exe PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    /* Each character may double, plus quotes and a separator. */
    size_t size = 1;
    for (int i = 1; i < argc; ++i) size += 2 * wcslen(argv[i]) + 3;
    wchar_t* line = malloc(size * sizeof *line);
    if (line == NULL) return 3;
    size_t used = 0;
    line[0] = L'\0';
    for (int i = 1; i < argc; ++i) used = append_argument(line, used, argv[i]);
    STARTUPINFOW startup = {0};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    /* The program is ended with this process, as when a test's time limit
       ends it: the job is closed with this process's handles. */
    HANDLE job = CreateJobObjectW(NULL, NULL);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {0};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job == NULL ||
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        fprintf(stderr, "exit_code: no job for the program: error %lu\n", GetLastError());
        return 3;
    }
    PROCESS_INFORMATION process;
    const BOOL started = CreateProcessW(argv[1], line, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL,
                                        &startup, &process);
    free(line);
    if (!started) {
        fprintf(stderr, "exit_code: cannot run the program: error %lu\n", GetLastError());
        return 3;
    }
    if (!AssignProcessToJobObject(job, process.hProcess) || ResumeThread(process.hThread) == (DWORD)-1) {
        fprintf(stderr, "exit_code: cannot start the program in its job: error %lu\n", GetLastError());
        TerminateProcess(process.hProcess, 3);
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
