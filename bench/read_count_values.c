/* The floor for a large file: reads every value of the file named on the
   command line, counts those from 0 to 100 and prints the counts. */
#include <stdio.h>

int main(int argc, char **argv)
{
    long frequency[101] = {0};
    int value;
    FILE *file = argc > 1 ? fopen(argv[1], "r") : NULL;
    if (!file)
        return 1;
    while (fscanf(file, "%d", &value) == 1)
        if (value >= 0 && value <= 100)
            ++frequency[value];
    fclose(file);
    for (int v = 0; v <= 100; ++v)
        printf("%4d%10ld\n", v, frequency[v]);
    return 0;
}
