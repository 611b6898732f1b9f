// The frame all eighteen activities share: the factories (through DUSKFELL_SCREEN in each
// class), the opening steps of the build (settings panel, activity flag, background,
// background particles), the touch and key listeners, the closing steps (the decoration
// group's per-frame lock check, more-games and rate buttons; the analytics event), the
// key-released handler that ignores every key, and the back-key poller.
//
// Sections: a level's row · ActivityScene
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Faces.h"
#include "app/GameState.h"
#include "app/Screen.h"
#include "app/ViewScaling.h"
#include "engine/event.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/texture.h"

// [SECTION] a level's row
enum class ActivityGroup { Treatment, Decoration, Puzzle };

// What the level registry (scenes/Levels.cpp, one row a level) says of one level: its class
// and factory, its share of the shared state, the frame's facts, and what the level screen
// and the entry loading screen need of it. The scenes fill the rows; the frame reads the row
// its activity hands it.
struct LevelEntry {
    int level;
    const char* className;  // the scene's name, its flag's ("Is_" + name), its analytics event's
    engine::Scene* (*createScene)();
    ActivityGroup group;
    const ActivityState* state;  // its flag, settings-panel pointer and dress-up tools
    // The frame.
    int openMode;  // the settings panel unfolds: 1 down, 3 right
    engine::Vec2 panelPosition;
    int panelZ;
    const char* background;  // null: the activity builds its own
    engine::Vec2 particlePosition;
    bool decorationButtons;  // more-games and rate buttons
    bool lockCheck;          // Lock_Open every frame
    engine::Vec2 camera;     // the camera button's place; (0, 0): none
    // How far the level screen's row of cards scrolls when the player comes back from here.
    float scrollRatio;
    // Beside the background, the largest pictures the first frame shows, which the entry
    // loading screen asks for while its bar fills: one picture, the look its face starts in
    // (uneasy under the dirt), and a numbered run 1..count.
    const char* firstPicture = nullptr;
    const char* firstFace = nullptr;
    const char* firstPattern = nullptr;
    int firstCount = 0;
};

// [SECTION] ActivityScene
class ActivityScene : public engine::Layer, public ViewScalingChain<ActivityScene> {
public:
    bool init() override;

    // Touch handlers of the activity's one listener (one touch at a time, never swallowing).
    virtual bool onTouchBegan(engine::Touch*, engine::Event*) { return true; }
    virtual void onTouchMoved(engine::Touch*, engine::Event*) {}
    virtual void onTouchEnded(engine::Touch*, engine::Event*) {}
    void onKeyReleased(engine::KeyCode, engine::Event*) {}
    // The decoration group's per-frame look at the item-lock keys.
    virtual void Lock_Open(float) {}
    void MoreGame_clicked(engine::Node* sender);
    void RateUs_clicked(engine::Node* sender);
    // While the host reports a back-key press, go back to the level screen.
    void keyBackClicked1(float);

    const LevelEntry& levelEntry() const { return info_; }
    Setting_Playarea* settingPanel() const { return *info_.state->panel; }
    engine::Sprite* background() const { return background_; }

    // A photo of the character or the room without the interface, kept in the album, with a
    // flash and the shutter's sound; one that cannot be kept gets a shake of the camera
    // button and a soft "no" sound instead. Returns the photo's file name (empty when not
    // kept).
    std::string takePhoto();
    // The camera button, once shown (decoration activities from the start, treatments on
    // their completion view).
    engine::MenuItemImage* cameraButton() const { return camera_; }

protected:
    // `entry` is the activity's row of the level registry, which outlives every scene.
    explicit ActivityScene(const LevelEntry& entry);
    // The activity's own content, built after the background particles.
    virtual void buildContent() {}
    // The activity's last steps, after the listeners and buttons, before the analytics event.
    virtual void finishBuild() {}
    // Unfolds the settings panel if it is folded, so its home button is offered.
    void unfoldSettingPanel();
    void addCameraButton();
    // The completion view (as ShowCompletionView) with the camera button above its cover, then
    // the character's own cheer.
    void showCompletionView(engine::MenuItem::Callback onCoverTap);
    // The character's cheer at the completion view: each face the activity shows (under the
    // cover) at its happiest with a small hop; where it shows none, the character's happiest
    // face as a sticker that hops in above the cover.
    virtual void celebrateCharacter();
    // A face over `picture` that lives (Faces.h), kept to cheer at each celebration and at the
    // end; null when faces are off.
    Face* addFace(engine::Sprite* picture, const FaceLooks& looks);
    // Every face's celebration look.
    void cheerFaces();
    // The nodes of the activity's interface that a photo leaves out (panels, lists, tools,
    // hints); the frame's own (settings panel, buttons, cover, particles) are added for it.
    virtual void addPhotoInterface(std::vector<engine::Node*>& out) const {
        static_cast<void>(out);
    }

    const LevelEntry& info_;
    WindowFactors win_;
    engine::Sprite* background_ = nullptr;
    engine::Node* backgroundParticles_ = nullptr;
    engine::Menu* moreGamesMenu_ = nullptr;
    engine::Menu* rateMenu_ = nullptr;
    std::vector<engine::Node*> storeStands_;
    engine::MenuItemImage* camera_ = nullptr;
    engine::Vec2 cameraRest_{};  // where the camera button rests in its menu
    engine::Node* cameraMenu_ = nullptr;
    engine::Node* completionCover_ = nullptr;
    engine::Node* completionCelebration_ = nullptr;
    std::vector<Face*> faces_;
    // The happiest face stickers of an activity that shows no face, once on the completion view.
    std::vector<engine::Sprite*> happiestStickers_;
    engine::Node* settingPanelNode_ = nullptr;
    // The completion view's pictures, decoded ahead of the activity's end.
    std::vector<std::shared_ptr<engine::Texture>> completionPictures_;
};
