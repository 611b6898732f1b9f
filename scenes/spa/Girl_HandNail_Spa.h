// Level 2: a girl's two hands with ten long purple nails, treated in twelve steps with twelve
// tools that rise from the bottom edge on a tray in three sets of four: polish rubbed off, tips
// cut, ragged nails smoothed, then a wash, towel, shampoo, lather, rinse, towel, cream and
// rinse of both hands, ending in the completion view.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "scenes/spa/SpaFrame.h"

class Girl_HandNail_Spa : public SpaScene {
    DUSKFELL_SCREEN(Girl_HandNail_Spa)
public:
    static constexpr int kToolCount = 12;
    static constexpr int kNailCount = 10;
    static constexpr int kHandCount = 2;

    // The pictures laid on the nails (four per nail) and on the hands (five per hand).
    enum class Piece : uint8_t {
        None,
        Square,
        ZigZag,
        Purple,
        Tip,
        Water,
        Blob,
        Lather,
        Line,
        Spread
    };
    // What each step counts; dry, lather and cream count up to 2 and back down to 0.
    enum class Count : uint8_t { Polish, Cut, Smoothing, Wash, Dry, Shampoo, Lather, Tube, Cream };

    Girl_HandNail_Spa();
    // The hands, the tool tray, the ten nails and the overlays of both hands.
    void Create_Char(int) override;
    // 1: set 1 rises with the tray; 2 and 3: the tray drops with the set in use and comes back
    // with the next; anything else does nothing.
    void Tool_entry_Effect(int n) override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

    // Piece i (nails 1..10, hands 1..2), null when there is none.
    engine::Sprite* piece(Piece p, int i) const;
    int count(Count c) const { return counts_[size_t(c)]; }
    engine::Sprite* hands() const { return hands_; }
    engine::Sprite* toolTray() const { return toolPanel_; }

protected:
    void buildContent() override;
    void finishBuild() override;
    void prepareTool(int k, engine::Vec2 p) override;
    void dragTool(int k, engine::Vec2 p) override;

private:
    std::span<engine::Sprite* const> group(Piece p) const;
    // The work of one move of tool k; true when it completes the step.
    bool work(int k);
    bool blend(int k);
    bool cut();
    bool smooth();
    bool drop();
    bool squeeze();
    bool bump(Count c, int delta, int goal);
    void complete(int k);
    void stepCallback(int k);
    void laterCallback(int k);
    void finalCallback();
    void slide(engine::Node* n, engine::Vec2 to);

    engine::Sprite* hands_ = nullptr;
    std::array<engine::Sprite*, kNailCount> squares_{}, zigzags_{}, purples_{}, tips_{};
    std::array<engine::Sprite*, kHandCount> waters_{}, blobs_{}, lathers_{}, lines_{}, spreads_{};
    // The working area's path on this move (design points), for the hands' overlays.
    engine::Vec2 strokeFrom_, strokeTo_;
    std::array<int, 9> counts_{};
};
