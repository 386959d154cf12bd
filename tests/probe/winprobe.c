/* Asks Wine how the game sees its files: run as `wine winprobe.exe OP ARGS...`, one
   operation per argument group, each answer on its own line of standard output.
     get FILE SECTION KEY DEFAULT   GetPrivateProfileStringA; the value as hex bytes
     set FILE SECTION KEY VALUE     WritePrivateProfileStringA; "ok" or "fail"
     list PATTERN                   FindFirstFileA/FindNextFileA: name, attributes and short
                                    name (- for none), the names as hex
     sections FILE                  GetPrivateProfileSectionNamesA: the buffer as hex
     keys FILE SECTION              GetPrivateProfileStringA without a key: the buffer as hex
     sortkey TEXT                   LCMapStringA(LCMAP_SORTKEY | NORM_IGNORECASE), user locale
     compare A B                    CompareStringA(NORM_IGNORECASE), user locale: -1, 0 or 1
     ansi                           for each UTF-16 code unit 1..FFFF, what WideCharToMultiByte
                                    (CP_ACP, best fit allowed) makes of it: "cccc bb", bb as hex;
                                    then "pair bb" for a surrogate pair (U+1F600); then "end"
     listw PATTERN                  FindFirstFileW/FindNextFileW: the names as UTF-16 code units
                                    (hex, four digits each), then "end"
   Texts on the command line are hex bytes too, so no code page gets in the way. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static char *unhex(const char *hex) {
    size_t n = strlen(hex) / 2;
    char *out = malloc(n + 1);
    for (size_t i = 0; i < n; ++i) {
        unsigned v;
        sscanf(hex + 2 * i, "%2x", &v);
        out[i] = (char)v;
    }
    out[n] = 0;
    return out;
}

static void puthex(const char *s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        printf("%02x", (unsigned char)s[i]);
}

int main(int argc, char **argv) {
    int i = 1;
    while (i < argc) {
        if (!strcmp(argv[i], "get") && i + 4 < argc) {
            char buf[4096];
            DWORD n = GetPrivateProfileStringA(unhex(argv[i + 2]), unhex(argv[i + 3]), unhex(argv[i + 4]), buf,
                                               sizeof buf, unhex(argv[i + 1]));
            printf("=");
            puthex(buf, n);
            printf("\n");
            i += 5;
        } else if (!strcmp(argv[i], "getn") && i + 5 < argc) {
            /* The same with the caller's buffer of the given size, as the game's. */
            char buf[8192];
            DWORD size = (DWORD)atoi(argv[i + 5]);
            DWORD n = GetPrivateProfileStringA(unhex(argv[i + 2]), unhex(argv[i + 3]), unhex(argv[i + 4]), buf,
                                               size < sizeof buf ? size : sizeof buf, unhex(argv[i + 1]));
            printf("=");
            puthex(buf, n);
            printf("\n");
            i += 6;
        } else if (!strcmp(argv[i], "set") && i + 4 < argc) {
            BOOL ok = WritePrivateProfileStringA(unhex(argv[i + 2]), unhex(argv[i + 3]), unhex(argv[i + 4]),
                                                 unhex(argv[i + 1]));
            printf("%s\n", ok ? "ok" : "fail");
            i += 5;
        } else if (!strcmp(argv[i], "list") && i + 1 < argc) {
            WIN32_FIND_DATAA fd;
            HANDLE h = FindFirstFileA(unhex(argv[i + 1]), &fd);
            if (h != INVALID_HANDLE_VALUE) {
                do {
                    puthex(fd.cFileName, strlen(fd.cFileName));
                    printf(" %lx ", (unsigned long)fd.dwFileAttributes);
                    if (fd.cAlternateFileName[0])
                        puthex(fd.cAlternateFileName, strlen(fd.cAlternateFileName));
                    else
                        printf("-");
                    printf("\n");
                } while (FindNextFileA(h, &fd));
                FindClose(h);
            }
            printf("end\n");
            i += 2;
        } else if (!strcmp(argv[i], "sections") && i + 1 < argc) {
            static char buf[16384];
            DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof buf, unhex(argv[i + 1]));
            printf("=");
            puthex(buf, n);
            printf("\n");
            i += 2;
        } else if (!strcmp(argv[i], "keys") && i + 2 < argc) {
            static char buf[16384];
            DWORD n = GetPrivateProfileStringA(unhex(argv[i + 2]), NULL, "", buf, sizeof buf, unhex(argv[i + 1]));
            printf("=");
            puthex(buf, n);
            printf("\n");
            i += 3;
        } else if (!strcmp(argv[i], "sortkey") && i + 1 < argc) {
            char key[1024];
            int n = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, unhex(argv[i + 1]), -1, key,
                                 sizeof key);
            printf("=");
            puthex(key, n > 0 ? (size_t)n : 0);
            printf("\n");
            i += 2;
        } else if (!strcmp(argv[i], "compare") && i + 2 < argc) {
            int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, unhex(argv[i + 1]), -1, unhex(argv[i + 2]), -1);
            printf("%d\n", r - 2);
            i += 3;
        } else if (!strcmp(argv[i], "ansi")) {
            for (unsigned c = 1; c <= 0xFFFF; ++c) {
                WCHAR w = (WCHAR)c;
                char out[8];
                int n = WideCharToMultiByte(CP_ACP, 0, &w, 1, out, sizeof out, NULL, NULL);
                printf("%04x ", c);
                puthex(out, n > 0 ? (size_t)n : 0);
                printf("\n");
            }
            {
                WCHAR pair[2] = {0xD83D, 0xDE00};
                char out[8];
                int n = WideCharToMultiByte(CP_ACP, 0, pair, 2, out, sizeof out, NULL, NULL);
                printf("pair ");
                puthex(out, n > 0 ? (size_t)n : 0);
                printf("\n");
            }
            printf("end\n");
            i += 1;
        } else if (!strcmp(argv[i], "listw") && i + 1 < argc) {
            WIN32_FIND_DATAW fd;
            char *pattern = unhex(argv[i + 1]);
            WCHAR wpattern[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, pattern, -1, wpattern, MAX_PATH);
            HANDLE h = FindFirstFileW(wpattern, &fd);
            if (h != INVALID_HANDLE_VALUE) {
                do {
                    for (const WCHAR *w = fd.cFileName; *w; ++w)
                        printf("%04x", (unsigned)*w);
                    printf("\n");
                } while (FindNextFileW(h, &fd));
                FindClose(h);
            }
            printf("end\n");
            i += 2;
        } else {
            fprintf(stderr, "bad operation %s\n", argv[i]);
            return 2;
        }
    }
    fflush(stdout);
    return 0;
}
