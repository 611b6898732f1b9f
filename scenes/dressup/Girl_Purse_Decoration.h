// Level 12: the purse decoration, three categories of five items, built on the dress-up frame with
// its own table.
#pragma once

#include "scenes/dressup/DressUpFrame.h"

class Girl_Purse_Decoration : public DressUpFrame {
    DUSKFELL_SCREEN(Girl_Purse_Decoration)
public:
    Girl_Purse_Decoration();
};
