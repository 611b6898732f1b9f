// The JNI bridge against a real Java VM: the game's calls reach the activity's static
// methods, missing and throwing methods leave no exception pending, and the activity's
// natives reach the game by their exported names.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "app/PersistedKeys.h"
#include "app/natives.h"
#include "engine/log.h"
#include "engine/store.h"
#include "host/jni_host.h"

// The test calls this itself, since no Java code here loads the game as a library.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);

namespace {

// One Java VM serves the whole suite, because a process can create only one. env_ belongs to the
// thread that created the VM, so the JNI calls of these tests stay on that thread.
class JvmBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The option below keeps a bare pointer into this string, so it must live until the VM has
        // been created.
        std::string classPath = "-Djava.class.path=" DUSKFELL_TEST_CLASSPATH;
        // -Xcheck:jni makes the VM examine the bridge's JNI calls, such as one made with an
        // exception pending. -Xrs reduces the VM's own use of operating system signals.
        JavaVMOption options[] = {{classPath.data(), nullptr},
                                  {const_cast<char*>("-Xcheck:jni"), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        // Has to match the number of entries in `options`.
        args.nOptions = 3;
        args.options = options;
        void* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&vm_, &env, &args), JNI_OK);
        env_ = static_cast<JNIEnv*>(env);
        // What System.loadLibrary does once the activity loads the game.
        ASSERT_EQ(JNI_OnLoad(vm_, nullptr), JNI_VERSION_1_6);
        // A local reference kept for all the tests. It lasts because this thread never returns to
        // Java and nothing deletes it.
        activity_ = env_->FindClass("com/duskfell/makeover/AppActivity");
        ASSERT_NE(activity_, nullptr);
    }

    void SetUp() override {
        ResetGameState();
        engine::KeyValueStore::setShared(engine::KeyValueStore::inMemory());
        engine::EventLog::setSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            // For a line without a space, find gives npos and npos + 1 wraps to 0, so the whole
            // line is kept.
            lines_.push_back(line.substr(line.find(' ') + 1));
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must go before the fixture does.
        engine::EventLog::setSink(nullptr);
        EXPECT_FALSE(env_->ExceptionCheck());
    }

    // Reads a static String field, which must already hold a value. The characters are copied out
    // before they are released. They come as Java's modified UTF-8, which is the same as plain
    // text for the ASCII read here.
    std::string staticString(const char* field) {
        jfieldID id = env_->GetStaticFieldID(activity_, field, "Ljava/lang/String;");
        auto text = static_cast<jstring>(env_->GetStaticObjectField(activity_, id));
        const char* chars = env_->GetStringUTFChars(text, nullptr);
        std::string out = chars;
        env_->ReleaseStringUTFChars(text, chars);
        env_->DeleteLocalRef(text);
        return out;
    }
    // Reads the exact UTF-16 units, since modified UTF-8 would encode a character above U+FFFF as
    // two surrogates. GetStringChars promises no terminating zero, so the length is passed along.
    std::u16string staticUtf16(const char* field) {
        jfieldID id = env_->GetStaticFieldID(activity_, field, "Ljava/lang/String;");
        auto text = static_cast<jstring>(env_->GetStaticObjectField(activity_, id));
        const jchar* chars = env_->GetStringChars(text, nullptr);
        std::u16string out(reinterpret_cast<const char16_t*>(chars),
                           static_cast<size_t>(env_->GetStringLength(text)));
        env_->ReleaseStringChars(text, chars);
        env_->DeleteLocalRef(text);
        return out;
    }
    void callJava(const char* method) {
        env_->CallStaticVoidMethod(activity_, env_->GetStaticMethodID(activity_, method, "()V"));
        // A fatal failure leaves only this helper; the calling test goes on.
        ASSERT_FALSE(env_->ExceptionCheck());
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    static inline JavaVM* vm_ = nullptr;
    static inline JNIEnv* env_ = nullptr;
    static inline jclass activity_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(JvmBridgeTest, CallsReachTheActivitysStaticMethods) {
    AdmobHelper::SET_GAME_ANALITICS_METHOD("DuskfellMakeup_game1_link()");
    // Read back from the Java side, so the text has crossed the bridge as a real Java string.
    EXPECT_EQ(staticString("lastEvent"), "DuskfellMakeup_game1_link()");

    AdmobHelper::Show_RectAngleBannerAd(AdmobHelper::rectangleBannerPostion(3));
    jfieldID banner = env_->GetStaticFieldID(activity_, "lastBanner", "I");
    EXPECT_EQ(env_->GetStaticIntField(activity_, banner), 3);

    AdmobHelper::showRatingBarDialog();
    EXPECT_EQ(staticString("lastCall"), "showRatingBarDialog");

    AdmobHelper::getScale_View();
    EXPECT_FLOAT_EQ(scale_view, 0.8f);
}

TEST_F(JvmBridgeTest, MissingOrThrowingMethodsLeaveTheGameGoing) {
    AdmobHelper::moreGames();
    AdmobHelper::shareApp();
    const auto log = lines();
    // One line for moreGames, which the test activity lacks, and two for shareApp, which is called
    // and throws.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "host-missing moreGames");
    EXPECT_EQ(log[1], "host shareApp");
    // Only the start is compared; what follows the prefix is left open.
    EXPECT_EQ(log[2].rfind("warn host method shareApp threw", 0), 0u) << log[2];
    EXPECT_FALSE(env_->ExceptionCheck());
    // With an exception still pending this call could not be made properly, so its success shows
    // that the bridge cleared it.
    AdmobHelper::showRatingBarDialog();
    EXPECT_EQ(staticString("lastCall"), "showRatingBarDialog");
}

TEST_F(JvmBridgeTest, AnyTextBecomesAValidJavaString) {
    // F0 9F 98 80 is the UTF-8 form of U+1F600, which Java holds as the pair D83D DE00. The byte
    // FF can never occur in UTF-8, so it becomes one U+FFFD and the text after it survives.
    AdmobHelper::SET_GAME_ANALITICS_METHOD("smile \xF0\x9F\x98\x80 bad \xFF end");
    EXPECT_EQ(staticUtf16("lastEvent"), u"smile \U0001F600 bad \uFFFD end");
}

TEST_F(JvmBridgeTest, ActivitysNativesReachTheGame) {
    Is_Girl_MakeUp = true;
    Girl_MakeUp_MainTool_clicked = 2;
    Girl_MakeUp_SubTool_clicked = 6;
    // Java calls the native here, so the unlock for tool 2, item 6 shows that the VM linked the
    // exported function by name.
    callJava("rewardEarned");
    EXPECT_TRUE(engine::KeyValueStore::shared().getBool("Girl_MakeUp_Item_lock[2][6]"));

    callJava("backPressed");
    EXPECT_TRUE(Is_keyBackClicked);

    for (const NativeEntry& native : Natives()) {
        const std::string symbol =
            std::string("Java_com_duskfell_makeover_AppActivity_") + native.name;
        // The VM finds a native by this pattern of package, class and method. dlsym searches the
        // symbols the running program exports, so a function that is linked in but not exported
        // fails here.
        EXPECT_NE(dlsym(RTLD_DEFAULT, symbol.c_str()), nullptr) << symbol;
    }
}

}  // namespace
