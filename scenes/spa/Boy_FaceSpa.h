// Level 16: a boy with a dirty face gets three creams, each painted on by rubbing a face
// snapshot away and then rubbed in by his own hand; two tapped tools end with his hand's
// gestures and the completion view.
#pragma once

#include <array>

#include "scenes/spa/FaceSpa.h"

class Boy_FaceSpa : public FaceSpaScene {
    DUSKFELL_SCREEN(Boy_FaceSpa)
public:
    static constexpr int kTools = 5;
    static constexpr int kStepBusy = 100;

    Boy_FaceSpa();
    // The boy builds every member in his scene's build; there is no character builder.
    void Create_Char(int) override {}
    // Captures the face into the snapshot and shows the cream of the active tool beneath.
    void setMask();

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

    engine::Sprite* character() const { return character_; }
    engine::Sprite* dust(int i) const { return pick(dust_, i); }
    engine::Sprite* cream(int i) const { return pick(cream_, i); }
    engine::Sprite* faceHint(int i) const { return pick(faceHint_, i); }
    engine::Sprite* workingPicture(int i) const { return pick(working_, i); }
    // Boy's hands 1, 2 and 4.
    engine::Sprite* boyHand(int i) const {
        return i == 1 ? hand1_ : i == 2 ? hand2_ : i == 4 ? hand4_ : nullptr;
    }
    // Painted checkpoints that finish painting step k (1..3).
    int threshold(int k) const;

protected:
    void buildContent() override;
    void finishBuild() override {}
    void prepareTool(int, engine::Vec2) override {}
    void dragTool(int k, engine::Vec2 p) override;

private:
    static engine::Sprite* pick(const std::array<engine::Sprite*, 2>& a, int i) {
        return i == 1 || i == 2 ? a[size_t(i - 1)] : nullptr;
    }
    // The readiness of tool k: working picture 1 for tools 1 and 3, 2 for tool 2, the tool
    // itself for 4 and 5.
    engine::Sprite* readiness(int k) const;
    void pickTool(int k, engine::Vec2 p);
    void completePainting(int k);
    void paintingCallback(int k);
    void rub(engine::Sprite* hand);
    void handAtTool(int k);
    void handAtFaceHint(int i);

    engine::Sprite* character_ = nullptr;
    std::array<engine::Sprite*, 2> dust_{}, cream_{}, faceHint_{}, working_{};
    engine::Sprite *hand1_ = nullptr, *hand2_ = nullptr, *hand4_ = nullptr;
    engine::Sprite* bottomStripPicture_ = nullptr;
};
