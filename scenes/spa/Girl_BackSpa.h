// Level 7: a girl's back treated in eight steps with eight tools in two sets: pimples popped,
// blood spots lasered, dead skin scraped off, tubes pulled from bumps, a wound healed, a
// cream mask laid on, sprayed off with water, and the back dried.
#pragma once

#include <array>

#include "scenes/spa/SpaFrame.h"

class Girl_BackSpa : public SpaScene {
    DUSKFELL_SCREEN(Girl_BackSpa)
public:
    Girl_BackSpa();
    void Create_Char(int) override;

    int pimpleCount() const { return pimpleCount_; }
    int bloodCount() const { return bloodCount_; }
    int deadSkinCount() const { return deadSkinCount_; }
    int tubeCount() const { return tubeCount_; }
    engine::Sprite* pimple(int i) const { return at(pimples_, i); }
    engine::Sprite* deadSkin(int i) const { return at(deadSkins_, i); }
    engine::Sprite* bump(int i) const { return at(bumps_, i); }
    engine::Sprite* tube(int i) const { return at(tubes_, i); }
    engine::Sprite* bloodSpot(int i) const { return at(bloodSpots_, i); }
    engine::Sprite* wound() const { return wound_; }
    engine::Sprite* mask() const { return mask_; }
    engine::Sprite* water() const { return water_; }

protected:
    void prepareTool(int k, engine::Vec2 p) override;
    void dragTool(int k, engine::Vec2 p) override;

private:
    // The work of one move of tool k; true when it completes the step.
    bool work(int k);
    void complete(int k);
    void stepCallback(int k);

    engine::Sprite* character_ = nullptr;
    std::array<engine::Sprite*, 5> pimples_{}, pimpleMarkers_{}, deadSkins_{}, deadSkinMarkers_{},
        bumps_{}, tubes_{}, bumpMarkers_{};
    std::array<engine::Sprite*, 3> bloodSpots_{}, bloodMarkers_{};
    engine::Sprite* wound_ = nullptr;
    StrokeOverlay *mask_ = nullptr, *water_ = nullptr;
    // The working area's path on this move (design points), for the overlays' strokes.
    engine::Vec2 strokeFrom_, strokeTo_;
    int pimpleCount_ = 0, bloodCount_ = 0, deadSkinCount_ = 0, tubeCount_ = 0;
};
