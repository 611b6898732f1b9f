// Level 3: a girl's face treated in thirteen steps with thirteen tools in two sets at the screen
// edges: hairs cut, burn marks sponged, dead skin scraped, a cream mask painted on, nose
// zombies carried to a dustbin, pimples popped, marks lasered, spots pricked and their tubes
// pulled, injuries healed, a second mask, and dust combed out of the hair.
#pragma once

#include <array>
#include <vector>

#include "scenes/spa/FaceSpa.h"

class Girl_Face_Spa : public FaceSpaScene {
    DUSKFELL_SCREEN(Girl_Face_Spa)
public:
    // The target groups laid over the face, in the order of the scene's table.
    enum class Group {
        FaceHairs,
        BurnMarks2,
        DeadSkin,
        NoseZombies,
        Pimples,
        BurnMarks7,
        FodkiSpots,
        FodkiTubes,
        InjuryTubes,
        InjuryKido,
        InjuryKhado,
        HairDust,
        Count
    };
    static constexpr int kSteps = 13;
    static constexpr int kCarryingNone = 100;

    Girl_Face_Spa();
    void Create_Char(int) override;
    // The panel picture, the thirteen slots and tools, all parked off-screen (argument ignored).
    void Create_tool_Panel(int) override;
    // 1: tools 1 to 7 come in; 2: they leave and tools 8 to 13 come in; else nothing.
    void Tool_entry_Effect(int n) override;
    // Captures the face into the snapshot and shows the mask of the picked mask tool beneath.
    void setMask();

    engine::Sprite* target(Group g, int i) const;
    int targetCount(Group g) const { return int(groups_[size_t(g)].size()); }
    // Pending (1) or treated (2); hair dust keeps it on its hidden companion.
    int targetState(Group g, int i) const;
    // Targets (or checkpoints) treated in step k.
    int treated(int k) const;
    engine::Sprite* slot(int k) const {
        return k >= 1 && k <= kSteps ? slots_[size_t(k)] : nullptr;
    }
    engine::Vec2 restPosition(int k) const;
    engine::Sprite* hitMarkerA() const { return hitMarkerA_; }
    engine::Sprite* hitMarkerB() const { return hitMarkerB_; }
    engine::Sprite* scissorHit() const { return scissorHit_; }
    engine::Sprite* maskHit() const { return maskHit_; }
    engine::Sprite* lightBeam() const { return lightBeam_; }
    engine::Sprite* mask(int i) const { return i == 1 ? mask1_ : i == 2 ? mask2_ : nullptr; }
    engine::Sprite* maskDust() const { return maskDust_; }
    engine::LayerColor* nosePopup() const { return popup_; }
    engine::Sprite* popupHitMarker() const { return popupHit_; }
    engine::Sprite* popupTool() const { return popupTool_; }
    engine::Sprite* dustbin() const { return dustbin_; }
    bool carrying() const { return carrying_; }
    int carriedZombie() const { return carried_; }

protected:
    void buildContent() override;
    void prepareTool(int k, engine::Vec2 p) override;
    void dragTool(int k, engine::Vec2 p) override;

private:
    std::vector<engine::Sprite*>& group(Group g) { return groups_[size_t(g)]; }
    bool pending(Group g, size_t i) const;
    void markTreated(Group g, size_t i);
    // The hand beside target i (from 1) of a group, or beside the first pending one.
    void handAtTarget(engine::Vec2 at, float side);
    void handAtFirstPending(Group g, float side);
    void handAtTool(int k, float side);
    // One fade move on target i of group g (and its partner); true when it got treated.
    bool fadeTarget(int k, Group g, size_t i, engine::Sprite* partner = nullptr);
    void enterSet(int first, int last);
    void noseMove(engine::Vec2 p);
    void maskMove(int k, engine::Vec2 p);
    void complete(int k);
    void stepCallback(int k);
    void countTreated(int k);

    std::array<std::vector<engine::Sprite*>, size_t(Group::Count)> groups_;
    std::vector<engine::Node*> hairDustDone_;
    std::array<engine::Sprite*, kSteps + 1> slots_{};
    std::array<int, kSteps + 1> counts_{};
    engine::Sprite *character_ = nullptr, *maskDust_ = nullptr, *noseDust_ = nullptr;
    engine::Sprite *hitMarkerA_ = nullptr, *hitMarkerB_ = nullptr, *lightBeam_ = nullptr;
    engine::Sprite *mask1_ = nullptr, *mask2_ = nullptr, *panelPicture_ = nullptr;
    // Scenery over the panel picture: her shoulders in a robe, drawn at the size shown.
    engine::Sprite* chest_ = nullptr;
    engine::Sprite *scissorHit_ = nullptr, *maskHit_ = nullptr;
    engine::LayerColor* popup_ = nullptr;
    engine::Sprite *popupPicture_ = nullptr, *popupNoseDust_ = nullptr, *popupHit_ = nullptr,
                   *popupTool_ = nullptr, *dustbin_ = nullptr;
    bool carrying_ = false;
    int carried_ = 0;
    bool stepDone_ = false;
};
