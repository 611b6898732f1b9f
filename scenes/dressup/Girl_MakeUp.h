// Level 9: the girl's make-up, eight categories of ten items, built on the dress-up frame with its
// own table.
#pragma once

#include "scenes/dressup/DressUpFrame.h"

class Girl_MakeUp : public DressUpFrame {
    DUSKFELL_SCREEN(Girl_MakeUp)
public:
    Girl_MakeUp();
};
