/*
 * Tests the choice of Qt platform made before the application starts. PlatformToChoose decides
 * from the user's platform setting, the display name and a probe callback. XDisplayReachable
 * probes an X display. ChoosePlatform applies the decision to the process environment, and
 * SavedVariable puts any variable it touches back when the test ends.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <string>

#include "app/platform_choice.h"

namespace q58 {
namespace {

// Each case gives the user's setting, the display, the probe's answer, the expected choice
// (nullopt for none) and how often the probe must run. For example, with no user platform and ":0"
// answering, the probe runs once and "xcb" is chosen. A user's "wayland" is returned as given, and
// the probe never runs.
TEST(PlatformChoice, XWhereADisplayAnswersUnlessTheUserNamedAPlatform) {
    struct Case {
        const char* name;
        const char* user;
        const char* display;
        bool answers;
        std::optional<std::string> chosen;
        int asked;
    };
    const Case cases[] = {
        {"a display that answers", "", ":0", true, "xcb", 1},
        {"a display that does not answer", "", ":0", false, std::nullopt, 1},
        {"no display", "", "", true, std::nullopt, 0},
        {"the user's platform", "wayland", ":0", true, "wayland", 0},
        {"the user's platform with fallbacks", "wayland;xcb", ":0", true, "wayland;xcb", 0},
        {"the user's offscreen without a display", "offscreen", "", false, "offscreen", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        // The probe counts its calls and checks that it gets exactly the display string that was
        // passed in.
        const char* chosen = PlatformToChoose(c.user, c.display, [&](const char* display) {
            EXPECT_STREQ(display, c.display);
            ++asked;
            return c.answers;
        });
        // A null result becomes nullopt, so "no choice" can't be mistaken for an empty platform
        // name.
        EXPECT_EQ(chosen != nullptr ? std::optional<std::string>(chosen) : std::nullopt, c.chosen);
        EXPECT_EQ(asked, c.asked) << "whether the display was asked";
    }
}

// Null, empty, a display number nobody serves and text that is no display name must all count as
// unreachable.
TEST(PlatformChoice, ADisplayNobodyServesIsNotReachable) {
    EXPECT_FALSE(XDisplayReachable(nullptr));
    EXPECT_FALSE(XDisplayReachable(""));
    EXPECT_FALSE(XDisplayReachable(":58999"));
    EXPECT_FALSE(XDisplayReachable("not a display"));
}

// Restores an environment variable as it was.
class SavedVariable {
public:
    // Whether the variable was set is saved apart from its value, because a set but empty variable
    // and an unset one differ.
    explicit SavedVariable(const char* name)
        : name_(name), set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
    // Restoring in the destructor puts the environment back even when a failed assertion ends the
    // test early.
    ~SavedVariable() {
        if (set_) {
            qputenv(name_, value_);
        } else {
            qunsetenv(name_);
        }
    }
    // A copy would restore the same variable a second time.
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    const char* name_;
    bool set_;
    QByteArray value_;
};

TEST(PlatformChoice, LeavesTheEnvironmentAloneWithoutAnXDisplayOrWithTheUsersPlatform) {
    const SavedVariable platform("QT_QPA_PLATFORM");
    const SavedVariable display("DISPLAY");

    // With DISPLAY naming an unserved display and no user platform, ChoosePlatform must leave
    // QT_QPA_PLATFORM unset.
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("DISPLAY", ":58999");
    ChoosePlatform();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));

    qunsetenv("DISPLAY");
    ChoosePlatform();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));

    // A platform the user named survives even when a display is set.
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("DISPLAY", ":58999");
    ChoosePlatform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "wayland");
}

}  // namespace
}  // namespace q58
