/*
 * Tries the names in turn; O_EXCL makes the check and the creation one step, and an error other
 * than EEXIST ends the search.
 */
#include "new_file.h"

#include <cerrno>
#include <fcntl.h>

int createNumberedFile(int folder, const std::function<std::string(int)> &name, unsigned mode, std::string &created)
{
    for (int number = 1; number <= 100000; ++number) {
        created = name(number);
        int fd = openat(folder, created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
