/* The tuned floor for a large file of decimals: reads the file named on
   the command line in 1 MiB blocks with read(2), takes each value's digits
   by hand into a whole number of thousandths, counts those from 0 to 100
   into bins of 0.5 and prints the counts. Values have at most three
   decimals, as the benchmark writes them. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    static char block[1 << 20];
    long frequency[201] = {0};
    int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
    if (fd < 0)
        return 1;
    long value = 0;
    int digits = 0, decimals = -1;
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            unsigned digit = (unsigned char)block[i] - '0';
            if (digit < 10) {
                value = value * 10 + digit;
                digits = 1;
                decimals += decimals >= 0;
            } else if (block[i] == '.') {
                decimals = 0;
            } else {
                for (; decimals < 3; ++decimals)
                    value *= 10;
                if (digits && value <= 100000)
                    ++frequency[value / 500];
                value = 0;
                digits = 0;
                decimals = -1;
            }
        }
    }
    close(fd);
    for (int bin = 0; bin <= 200; ++bin)
        printf("%5.1f%10ld\n", bin * 0.5, frequency[bin]);
    return 0;
}
