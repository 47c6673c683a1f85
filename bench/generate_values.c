/* Writes N whole numbers from 0 to 100 to standard output, one a line, as
   fast as a pipe takes them: a megabyte of random ones, written again and
   again (N is rounded down to whole copies of it). */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    static char block[1 << 20];
    long long wanted = argc > 1 ? atoll(argv[1]) : 0;
    int length = 0, values = 0;
    srand(1);
    while (length < (int)sizeof block - 8) {
        length += sprintf(block + length, "%d\n", rand() % 101);
        ++values;
    }
    for (long long done = 0; done + values <= wanted; done += values)
        for (int at = 0; at < length;) {
            ssize_t written = write(1, block + at, (size_t)(length - at));
            if (written <= 0)
                return 1;
            at += (int)written;
        }
    return 0;
}
