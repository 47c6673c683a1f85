/* The floor for a spreadsheet's column: reads the file named on the
   command line line by line, takes the third comma-separated field of each
   line after the header, counts the values from 0 to 100 and prints the
   counts. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    long frequency[101] = {0};
    char line[4096];
    FILE *file = argc > 1 ? fopen(argv[1], "r") : NULL;
    if (!file || !fgets(line, sizeof line, file))
        return 1;
    while (fgets(line, sizeof line, file)) {
        char *field = line;
        for (int skipped = 0; skipped < 2 && field; ++skipped) {
            field = strchr(field, ',');
            if (field)
                ++field;
        }
        if (!field)
            continue;
        long value = strtol(field, NULL, 10);
        if (value >= 0 && value <= 100)
            ++frequency[value];
    }
    fclose(file);
    for (int v = 0; v <= 100; ++v)
        printf("%4d%10ld\n", v, frequency[v]);
    return 0;
}
