// Level 14: a dirty room tidied in five steps. A bar of five tools slides down from the top;
// picking the step's tool sends the bar away and flies its working picture into the room:
// clothes are carried into the basket, webs dusted and dust heaps swept away by dragging, and
// the spray and the jug then play by themselves. No completion view follows the last step.
#pragma once

#include <array>

#include "scenes/spa/SpaFrame.h"

class Room_Cleaning : public SpaScene {
    DUSKFELL_SCREEN(Room_Cleaning)
public:
    static constexpr int kToolCount = 5;

    Room_Cleaning();

    // The room is this treatment's character: Create_Char builds it through Create_world.
    void Create_Char(int) override { Create_world(0); }
    // Dirt, glass dust, plants, working pictures, clothes, basket copies and webs.
    void Create_world(int);
    // The tool bar picture and the five tools, waiting above the top edge.
    void Create_tool_Panel(int) override;
    // The bar and its tools slide in from the top, or back out above it (argument ignored).
    void Tool_entry_Effect(int) override;
    void Tool_Exit_Effect(int);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

    int clothesCount() const { return clothesCount_; }
    int webCount() const { return webCount_; }
    int dustCount() const { return dustCount_; }
    bool carrying() const { return carrying_; }
    int carriedPiece() const { return carriedPiece_; }
    engine::Sprite* clothes(int i) const { return at(clothes_, i); }
    engine::Sprite* basketCopy(int i) const { return at(basketCopies_, i); }
    engine::Sprite* web(int i) const { return at(webs_, i); }
    engine::Sprite* broomDust(int i) const { return at(broomDust_, i); }
    engine::Sprite* glassDust(int i) const { return at(glassDust_, i); }
    engine::Sprite* plant(int i) const { return at(plants_, i); }
    engine::Sprite* workPicture(int i) const { return at(workPictures_, i); }
    engine::Sprite* toolPanel() const { return toolPanel_; }

protected:
    void buildContent() override;
    void finishBuild() override {}
    void prepareTool(int k, engine::Vec2 p) override;
    void dragTool(int k, engine::Vec2 p) override;

private:
    void collectClothes(engine::Vec2 p);
    // One move of the duster or the broom over its targets; true when the last one is gone.
    template <size_t N>
    bool wipe(int k, std::array<engine::Sprite*, N>& targets, int& count, engine::Vec2 p);
    void pointAtClothes();
    template <size_t N>
    void pointAtFirstPending(const std::array<engine::Sprite*, N>& targets);
    void completeRoomStep(int k);
    void startSpray();
    void startWatering();
    void leaveRoom(engine::Node* n);

    std::array<engine::Sprite*, 5> clothes_{}, basketCopies_{}, webs_{}, workPictures_{};
    std::array<engine::Sprite*, 3> broomDust_{};
    std::array<engine::Sprite*, 2> glassDust_{}, plants_{};
    int clothesCount_ = 0, webCount_ = 0, dustCount_ = 0;
    bool carrying_ = false;
    int carriedPiece_ = 0;
};
