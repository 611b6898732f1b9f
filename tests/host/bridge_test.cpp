// The outgoing calls: which host method each bridge method reaches, with what signature and
// argument, how it is logged, and what happens when the host lacks it.
#include <cmath>
#include <functional>
#include <limits>

#include "app/AdmobHelper.h"
#include "host_fixture.h"

namespace {

using Argument = RecordingHost::Call::Argument;

// One row of the table: how to make the call, and what the host and the log must show for it. The
// argument field decides which value counts; stringArgument matters only for String and
// intArgument only for Int, and other rows fill them with "" and 0.
struct OutgoingCase {
    // Only a label for failure messages. It tells apart the three analytics rows, which share one
    // host method.
    const char* bridge;
    std::function<void()> call;
    const char* method;
    const char* signature;
    Argument argument;
    std::string stringArgument;
    int intArgument;
    // Compared with the entire log of the call, so it has to be the complete line, including any
    // argument.
    std::string logLine;
};

// Bridge and host names often differ: game1_link reaches Game_1_clicked and hint_rewarded reaches
// callRewardedVideo. Signatures are in JNI notation: ()V takes nothing and returns nothing, (I)V
// takes an int, ()F returns a float. A row added here is run by both the test for present methods
// and the one for missing methods.
std::vector<OutgoingCase> outgoingCases() {
    return {
        {"showRatingBarDialog", &AdmobHelper::showRatingBarDialog, "showRatingBarDialog", "()V",
         Argument::None, "", 0, "host showRatingBarDialog"},
        {"moreGames", &AdmobHelper::moreGames, "moreGames", "()V", Argument::None, "", 0,
         "host moreGames"},
        {"game1_link", &AdmobHelper::game1_link, "Game_1_clicked", "()V", Argument::None, "", 0,
         "host Game_1_clicked"},
        {"game2_link", &AdmobHelper::game2_link, "Game_2_clicked", "()V", Argument::None, "", 0,
         "host Game_2_clicked"},
        {"SET_GAME_ANALITICS_METHOD activity",
         [] { AdmobHelper::SET_GAME_ANALITICS_METHOD("DuskfellMakeup_Girl_HandSpa"); },
         "SET_GAME_ANALITICS_METHOD", "(Ljava/lang/String;)V", Argument::String,
         "DuskfellMakeup_Girl_HandSpa", 0,
         "host SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Girl_HandSpa\""},
        {"SET_GAME_ANALITICS_METHOD game1",
         [] { AdmobHelper::SET_GAME_ANALITICS_METHOD("DuskfellMakeup_game1_link()"); },
         "SET_GAME_ANALITICS_METHOD", "(Ljava/lang/String;)V", Argument::String,
         "DuskfellMakeup_game1_link()", 0,
         "host SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_game1_link()\""},
        {"SET_GAME_ANALITICS_METHOD game2",
         [] { AdmobHelper::SET_GAME_ANALITICS_METHOD("DuskfellMakeup_game2_link()"); },
         "SET_GAME_ANALITICS_METHOD", "(Ljava/lang/String;)V", Argument::String,
         "DuskfellMakeup_game2_link()", 0,
         "host SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_game2_link()\""},
        {"hint_rewarded", &AdmobHelper::hint_rewarded, "callRewardedVideo", "()V", Argument::None,
         "", 0, "host callRewardedVideo"},
        {"showAdFullScreen", &AdmobHelper::showAdFullScreen, "showFullAd", "()V", Argument::None,
         "", 0, "host showFullAd"},
        {"Show_RectAngleBannerAd",
         [] { AdmobHelper::Show_RectAngleBannerAd(AdmobHelper::rectangleBannerPostion(3)); },
         "show_RectAngle_BannerAd", "(I)V", Argument::Int, "", 3, "host show_RectAngle_BannerAd 3"},
        {"Hide_RectAngleBannerAd", &AdmobHelper::Hide_RectAngleBannerAd, "hide_RectAngle_BannerAd",
         "()V", Argument::None, "", 0, "host hide_RectAngle_BannerAd"},
        {"showAd", &AdmobHelper::showAd, "showBannerAd", "()V", Argument::None, "", 0,
         "host showBannerAd"},
        {"hideAd", &AdmobHelper::hideAd, "hideBannerAd", "()V", Argument::None, "", 0,
         "host hideBannerAd"},
        {"shareApp", &AdmobHelper::shareApp, "shareApp", "()V", Argument::None, "", 0,
         "host shareApp"},
        {"exitDialog", &AdmobHelper::exitDialog, "extiDialog", "()V", Argument::None, "", 0,
         "host extiDialog"},
        {"getScale_View", &AdmobHelper::getScale_View, "getScaleLevel", "()F", Argument::None, "",
         0, "host getScaleLevel"},
    };
}

using BridgeTest = HostTest;

TEST_F(BridgeTest, EachMethodReachesItsHostMethodOnceAndIsLogged) {
    for (const OutgoingCase& c : outgoingCases()) {
        SCOPED_TRACE(c.bridge);
        // Both recorders are emptied for each row, otherwise the calls and lines of earlier rows
        // would break the exact counts below.
        host_->clearCalls();
        log_.clear();
        c.call();

        const auto calls = host_->calls();
        // Has to be an ASSERT because calls[0] is read next. A failure ends the whole test, so the
        // rows after it are not tried.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].classPath, "com/duskfell/makeover/AppActivity");
        EXPECT_EQ(calls[0].method, c.method);
        EXPECT_EQ(calls[0].signature, c.signature);
        EXPECT_EQ(calls[0].argument, c.argument);
        if (c.argument == Argument::String) {
            EXPECT_EQ(calls[0].stringArgument, c.stringArgument);
        }
        if (c.argument == Argument::Int) {
            EXPECT_EQ(calls[0].intArgument, c.intArgument);
        }
        // Compares the full log instead of searching it, so an additional line, such as a warning,
        // fails as well.
        EXPECT_EQ(log_.texts(), std::vector<std::string>{c.logLine});
    }
}

TEST_F(BridgeTest, MissingHostMethodIsANoOpLoggedAsMissing) {
    for (const OutgoingCase& c : outgoingCases()) {
        SCOPED_TRACE(c.bridge);
        // Takes the host's name for the method, not the bridge's. The analytics method is named
        // here three times, once for each of its rows, and each of those calls must still log one
        // line of its own.
        host_->lackMethod(c.method);
        host_->clearCalls();
        log_.clear();
        c.call();

        EXPECT_TRUE(host_->calls().empty());
        EXPECT_EQ(log_.texts(), std::vector<std::string>{std::string("host-missing ") + c.method});
    }
    // The table includes getScale_View, so this shows that a query without an answer leaves the
    // scale at 1.
    EXPECT_EQ(scale_view, 1.0f);
}

TEST_F(BridgeTest, WithoutAnyHostEveryCallIsMissing) {
    // Goes further than a host that lacks a method: there is no host to ask, yet the log lines
    // keep the same form.
    Host::setCurrent(nullptr);
    AdmobHelper::showAd();
    // A value other than 1 shows that the failed query keeps the current scale and does not reset
    // it to a default.
    scale_view = 0.75f;
    AdmobHelper::getScale_View();
    EXPECT_EQ(log_.texts(), (std::vector<std::string>{"host-missing showBannerAd",
                                                      "host-missing getScaleLevel"}));
    EXPECT_EQ(scale_view, 0.75f);
}

TEST_F(BridgeTest, LackingOneMethodLeavesTheOthers) {
    host_->lackMethod("showBannerAd");
    AdmobHelper::showAd();
    AdmobHelper::hideAd();
    // Comparing the whole list shows both that showAd left no call behind and that hideAd still
    // got through.
    EXPECT_EQ(host_->methodNames(), std::vector<std::string>{"hideBannerAd"});
}

TEST_F(BridgeTest, ScaleQueryStoresTheHostsAnswer) {
    host_->setScaleLevel(0.85f);
    AdmobHelper::getScale_View();
    EXPECT_EQ(scale_view, 0.85f);

    host_->lackMethod("getScaleLevel");
    // The host now holds a different answer, 0.5, but can no longer be asked. Finding 0.85
    // afterwards shows that the earlier answer is kept.
    host_->setScaleLevel(0.5f);
    AdmobHelper::getScale_View();
    EXPECT_EQ(scale_view, 0.85f);
}

TEST_F(BridgeTest, ScaleThatIsNotAPositiveNumberIsRefused) {
    // The cases fail in different ways: zero and -0.5 are not positive, NaN makes every ordered
    // comparison false, and infinity would pass a plain greater-than-zero test, so finiteness has
    // to be checked as well.
    for (float bad : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        // Set again in each round, so that a bad value let through by one case cannot affect the
        // next.
        scale_view = 0.9f;
        log_.clear();
        host_->setScaleLevel(bad);
        AdmobHelper::getScale_View();
        EXPECT_EQ(scale_view, 0.9f);
        EXPECT_EQ(log_.category("warn").size(), 1u);
    }
}

TEST_F(BridgeTest, StringArgumentsAreQuotedSafelyInTheLogAndPassedUnchanged) {
    const std::string tricky = "say \"hi\"\\now\n\ttab\x01 \xc3\xa9";
    AdmobHelper::SET_GAME_ANALITICS_METHOD(tricky.c_str());
    EXPECT_EQ(log_.texts(),
              std::vector<std::string>{"host SET_GAME_ANALITICS_METHOD "
                                       "\"say \\\"hi\\\"\\\\now\\n\\ttab\\u0001 \xc3\xa9\""});
    ASSERT_EQ(host_->calls().size(), 1u);
    // Escaping belongs to the log line alone; the host receives the original bytes.
    EXPECT_EQ(host_->calls()[0].stringArgument, tricky);
}

TEST_F(BridgeTest, NullAnalyticsNameIsNotSent) {
    // A null name is stopped before the host is reached: it leaves one warning and no recorded
    // call, not a call with an empty string.
    AdmobHelper::SET_GAME_ANALITICS_METHOD(nullptr);
    EXPECT_TRUE(host_->calls().empty());
    EXPECT_EQ(log_.category("warn").size(), 1u);
}

TEST_F(BridgeTest, SimulatedHostRefusesAWrongSignatureOrClass) {
    Host* host = Host::current();
    // The correct lookup comes first, because the null results below would prove nothing about a
    // host that finds no method at all.
    EXPECT_NE(host->findStaticMethod("com/duskfell/makeover/AppActivity", "showFullAd", "()V"),
              nullptr);
    // The class and the name are right, but this signature asks for an int parameter, so a match
    // on the name alone is not enough.
    EXPECT_EQ(host->findStaticMethod("com/duskfell/makeover/AppActivity", "showFullAd", "(I)V"),
              nullptr);
    EXPECT_EQ(host->findStaticMethod("com/other/Activity", "showFullAd", "()V"), nullptr);
    // Differs from showFullAd only in the case of two letters, so names must match
    // case-sensitively.
    EXPECT_EQ(host->findStaticMethod("com/duskfell/makeover/AppActivity", "showfullad", "()V"),
              nullptr);
}

}  // namespace
