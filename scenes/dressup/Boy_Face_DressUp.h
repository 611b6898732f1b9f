// Level 17: the boy's face dress-up, three categories of ten items, built on the dress-up frame
// with its own table.
#pragma once

#include "scenes/dressup/DressUpFrame.h"

class Boy_Face_DressUp : public DressUpFrame {
    DUSKFELL_SCREEN(Boy_Face_DressUp)
public:
    Boy_Face_DressUp();
};
