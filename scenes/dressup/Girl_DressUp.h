// Level 13: the girl's dress-up, six categories of ten items, built on the dress-up frame with its
// own table.
#pragma once

#include "scenes/dressup/DressUpFrame.h"

class Girl_DressUp : public DressUpFrame {
    DUSKFELL_SCREEN(Girl_DressUp)
public:
    Girl_DressUp();
};
