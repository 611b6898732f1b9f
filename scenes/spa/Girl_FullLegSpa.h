// Level 5: a girl's full leg over a chair, treated in the leg spa's first eight steps with
// eight tools in two sets, from a tool panel at the left edge; it ends after the oil.
#pragma once

#include "scenes/spa/LimbSpa.h"

class Girl_FullLegSpa : public LimbSpaScene {
    DUSKFELL_SCREEN(Girl_FullLegSpa)
public:
    Girl_FullLegSpa();
};
