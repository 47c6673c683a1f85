#include "golden.h"

std::string goldenPath(const std::string &name)
{
    return std::string(HISTOGRAM_GOLDEN_DIR) + "/" + name + ".png";
}

bool readGolden(const std::string &name, PalettePicture &picture)
{
    return readPalettePng(goldenPath(name), picture);
}
