// Level 4: a girl's hair washed with five tools standing around her: five tolas combed out,
// then the shower, shampoo, shower, conditioner, shower and towel. The shower comes back after
// the shampoo and after the conditioner; two flags decide what it rinses and what follows.
// Every step ends inside the move that finishes it, and the towel's last move shows the
// completion view.
#pragma once

#include <array>

#include "scenes/spa/SpaFrame.h"

class Girl_HairSpa : public SpaScene {
    DUSKFELL_SCREEN(Girl_HairSpa)
public:
    static constexpr int kToolCount = 5;
    static constexpr int kTolaCount = 5;
    static constexpr int kFinished = 6;

    enum class Overlay : uint8_t { None, Water, Shampoo, Conditioner };

    Girl_HairSpa();
    // The character, her five tolas and the three hair overlays.
    void Create_Char(int) override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

    int tolaCount() const { return tolaCount_; }
    bool shampooed() const { return shampooed_; }
    bool conditioned() const { return conditioned_; }
    engine::Sprite* tola(int i) const {
        return i >= 1 && i <= kTolaCount ? tolas_[size_t(i - 1)] : nullptr;
    }
    StrokeOverlay* overlay(Overlay o) const;
    engine::Sprite* character() const { return character_; }

protected:
    void buildContent() override;
    void finishBuild() override {}
    void prepareTool(int k, engine::Vec2 p) override;
    void dragTool(int k, engine::Vec2 p) override;

private:
    // One move of tool k; true when it finishes the step.
    bool comb();
    bool wash(int k);
    void complete(int k);
    // The hand bobbing above a design point, for ever.
    void pointFromAbove(engine::Vec2 at);
    void pointAtTool(int k);

    engine::Sprite* character_ = nullptr;
    std::array<engine::Sprite*, kTolaCount> tolas_{};
    StrokeOverlay *water_ = nullptr, *shampoo_ = nullptr, *conditioner_ = nullptr;
    // The working area's path on this move (design points), for the overlays' strokes.
    engine::Vec2 strokeFrom_, strokeTo_;
    int tolaCount_ = 0;
    bool shampooed_ = false, conditioned_ = false;
};
