#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A figure of this process's /proc status in kB, e.g. "VmHWM:" or "VmRSS:";
// 0 when the field is missing.
inline long ProcessStatusKb(const char* field) {
    FILE* status = fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    while (fgets(line, sizeof line, status))
        if (strncmp(line, field, strlen(field)) == 0)
            kb = atol(line + strlen(field));
    fclose(status);
    return kb;
}
