// Level 18: the boy's dress-up, five categories of ten items, built on the dress-up frame with its
// own table.
#pragma once

#include "scenes/dressup/DressUpFrame.h"

class Boy_DressUp : public DressUpFrame {
    DUSKFELL_SCREEN(Boy_DressUp)
public:
    Boy_DressUp();
};
