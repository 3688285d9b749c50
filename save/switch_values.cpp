// What the item and expansion switches write into a save image when they end set.
#include <cstring>

#include "save/save.h"

void set_all_items(SaveImage* image) {
    std::memset(image->item_flags, 1, sizeof image->item_flags);
    image->item_flags[703 - 694] = 8;
}

void set_all_expansions(SaveImage* image) {
    std::memset(image->expansions, 0x50, sizeof image->expansions);
}
