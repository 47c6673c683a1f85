/* Writes N whole numbers from 0 to 100 to standard output, one a line: a
   megabyte of random ones, written again and again as fast as a pipe takes
   them (N is rounded down to whole copies of it); or, with a pause in
   microseconds after N, in pieces of 100,000 values with that pause after
   each, as a stream arrives. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int writeAll(const char *bytes, int length)
{
    for (int at = 0; at < length;) {
        ssize_t written = write(1, bytes + at, (size_t)(length - at));
        if (written <= 0)
            return 1;
        at += (int)written;
    }
    return 0;
}

int main(int argc, char **argv)
{
    static char block[1 << 20];
    long long wanted = argc > 1 ? atoll(argv[1]) : 0;
    const long pause = argc > 2 ? atol(argv[2]) : -1;
    const int piece = 100000;
    int length = 0, values = 0;
    srand(1);
    while (length < (int)sizeof block - 8 && (pause < 0 || values < piece)) {
        length += sprintf(block + length, "%d\n", rand() % 101);
        ++values;
    }
    for (long long done = 0; done + values <= wanted; done += values) {
        if (writeAll(block, length))
            return 1;
        if (pause >= 0)
            usleep((useconds_t)pause);
    }
    return 0;
}
