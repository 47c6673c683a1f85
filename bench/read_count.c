/* The floor without a display: reads the file name, the count and the
   values, counts them and prints the counts, then reads the key. */
#include <stdio.h>
#include <string.h>

int main(void)
{
    char name[30];
    int frequency[10] = {0}, count = 0, value;
    if (!fgets(name, sizeof name, stdin))
        return 1;
    name[strcspn(name, "\r\n")] = '\0';
    FILE *file = fopen(name, "r");
    if (!file || fscanf(file, "%d", &count) != 1)
        return 1;
    for (int i = 0; i < count && fscanf(file, "%d", &value) == 1; ++i)
        if (value >= 0 && value <= 9)
            ++frequency[value];
    fclose(file);
    for (int v = 1; v <= 9; ++v)
        printf("%4d%10d\n", v, frequency[v]);
    getchar();
    return 0;
}
