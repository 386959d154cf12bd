// Prints the manual page of quelvaris-config (build step of the package).
#include "app/commandline.h"

#include <cstdio>

int main() {
    std::fputs(ManPage().toUtf8().constData(), stdout);
    return 0;
}
