/* The tuned floor for a large file: reads the file named on the command
   line in 1 MiB blocks with read(2), parses the digits by hand, counts the
   values from 0 to 100 into an array and prints the counts. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    static char block[1 << 20];
    long frequency[101] = {0};
    int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
    if (fd < 0)
        return 1;
    long value = 0;
    int digits = 0;
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            unsigned digit = (unsigned char)block[i] - '0';
            if (digit < 10) {
                value = value * 10 + digit;
                digits = 1;
            } else {
                if (digits && value <= 100)
                    ++frequency[value];
                value = 0;
                digits = 0;
            }
        }
    }
    if (digits && value <= 100)
        ++frequency[value];
    close(fd);
    for (int v = 0; v <= 100; ++v)
        printf("%4d%10ld\n", v, frequency[v]);
    return 0;
}
