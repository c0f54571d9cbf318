/*
 * Tests the DVB MAC configuration. It covers the static MAC text rule and DvbMacConfiguration
 * loading and saving named values under kDvbMacKeyPath in a key-value store file. It also covers
 * DvbMacConfigDialog showing, editing, saving and refreshing those values. Helpers read and write
 * the store directly. StartTool runs a separate store tool process on the same file, acting as
 * another program that writes, deletes or watches values while the dialog or a save runs.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <fstream>
#include <vector>

#include "config/dvb_mac_configuration.h"
#include "console/dvb_mac_config_dialog.h"
#include "controls/ipv4_address_edit.h"
#include "platform/kv_store.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test::ScriptedPrompts;

// The receiver's address and MAC are given to every configuration, and the dialog shows them as
// text.
const Ipv4Address kReceiver{192, 168, 7, 33};
const MacAddress kReceiverMac{0x02, 0x51, 0x58, 0x0A, 0xBC, 0x01};
const Prompt kSaved{"DVB_MAC Configuration saved successfully", "DVB MAC Configuration",
                    PromptIcon::Information, PromptButtons::Ok};
const Prompt kSaveError{"Error saving DVB MAC Configuration", "Error", PromptIcon::Stop,
                        PromptButtons::Ok};
const Prompt kInvalidMac{"Invalid MAC address", "Error", PromptIcon::Stop, PromptButtons::Ok};

// Copies the text and fills with zeros up to size: Padded("static", 7) gives six letters and one
// zero byte. A smaller size cuts the text short.
Bytes Padded(std::string_view text, std::size_t size) {
    Bytes data(text.begin(), text.end());
    data.resize(size, 0);
    return data;
}

class DvbMacTest : public ::testing::Test {
protected:
    // The store lives in the test's temp directory and doesn't exist until something writes it.
    std::filesystem::path storePath() const { return directory / "registry.sqlite3"; }
    DvbMacConfiguration configuration() const {
        return DvbMacConfiguration(storePath(), kReceiver, kReceiverMac);
    }
    // Returns nullopt both when the store can't be opened and when the value is missing.
    std::optional<KvValue> Stored(const char* name) const {
        const auto store = KvStore::Open(storePath(), KvStore::Access::Read);
        return store ? store->Query(kDvbMacKeyPath, name) : std::nullopt;
    }
    // Creates the key before writing, so the first write to a fresh store has a key to go under.
    void Store(const char* name, KvType type, Bytes data) {
        auto store = KvStore::Open(storePath(), KvStore::Access::Write);
        ASSERT_TRUE(store && store->CreateKey(kDvbMacKeyPath));
        ASSERT_TRUE(store->Write(kDvbMacKeyPath, {name, type, std::move(data)}));
    }
    // Runs the store tool, as the other program on the host would.
    QProcess* StartTool(const QStringList& arguments) {
        // Each process is owned by processes_, which is declared last and so destroyed before the
        // temp directory holding the store.
        auto* process = new QProcess;
        processes_.emplace_back(process);
        process->start(
            Q58_STORE_TOOL,
            QStringList{"--store", QString::fromStdString(storePath().string())} + arguments);
        return process;
    }

    test::TempDir directory;
    ScriptedPrompts prompts;

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(DvbMacTest, StaticMacsAreTakenOnlyInTheirOneForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Only six pairs of hex digits joined by hyphens pass, in either letter case. Colons, no
    // separators, a short last pair, a trailing hyphen, a non-hex digit, a space and empty text
    // all fail.
    const Case cases[] = {
        {"00-1a-2B-3c-4D-5e", true},  {"FF-FF-FF-FF-FF-FF", true},  {"00:1A:2B:3C:4D:5E", false},
        {"001A2B3C4D5E", false},      {"00-1A-2B-3C-4D-5", false},  {"00-1A-2B-3C-4D-5E-", false},
        {"0G-1A-2B-3C-4D-5E", false}, {"00-1A-2B-3C-4D 5E", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidStaticMac(c.text), c.valid) << c.text;
    }
}

TEST_F(DvbMacTest, AnEmptyOrMissingStoreOpensWithTheDefaults) {
    // The defaults are Static mode, empty MAC texts and hub address 192.168.7.0.
    const DvbMacForm expected{DvbMacMode::Static, "", "", {192, 168, 7, 0}};
    EXPECT_EQ(configuration().Load(), expected);
    // Loading must not create the store file.
    EXPECT_FALSE(std::filesystem::exists(storePath()));

    // A file that is no store, 3000 bytes of one repeated byte, must load as the defaults too.
    std::ofstream(storePath(), std::ios::binary) << std::string(3000, '\x5A');
    EXPECT_EQ(configuration().Load(), expected);

    DvbMacConfigDialog dialog(configuration());
    EXPECT_EQ(dialog.windowTitle(), "DVB MAC Configuration");
    EXPECT_TRUE(dialog.modeButton(DvbMacMode::Static).isChecked());
    EXPECT_FALSE(dialog.modeButton(DvbMacMode::Dynamic).isChecked());
    EXPECT_FALSE(dialog.modeButton(DvbMacMode::Factory).isChecked());
    EXPECT_TRUE(dialog.staticMacField().isEnabled());
    EXPECT_EQ(dialog.currentMacText().text(), "");
    EXPECT_EQ(dialog.factoryMacText().text(), "02-51-58-0A-BC-01");
    EXPECT_EQ(dialog.receiverIpText().text(), "192.168.7.33");
    EXPECT_EQ(dialog.hubField().address(), (Ipv4Address{192, 168, 7, 0}));
    // The dialog refreshes once a second from construction on.
    EXPECT_EQ(dialog.refreshTimer().interval(), 1000);
    EXPECT_TRUE(dialog.refreshTimer().isActive());

    // A corrupt store is never overwritten by a save.
    dialog.staticMacField().setText("00-11-22-33-44-55");
    EXPECT_EQ(dialog.Save(), DvbMacSaveResult::Failed);
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kSaveError});
    // The unchanged size of 3000 bytes shows the save left the file as it was.
    EXPECT_EQ(std::filesystem::file_size(storePath()), 3000u);
}

TEST_F(DvbMacTest, OpensFromTheStoredValues) {
    struct Case {
        const char* mode;
        DvbMacMode opens;
    };
    Store(kCurrentDvbMacName, KvType::String, KvStringData("00-AA-BB-CC-DD-EE"));
    Store(kSatelliteHubIpName, KvType::String, KvStringData("10.20.30.40", 16));
    // "static" and "dynamic" select their modes, and "factory" gives Factory. "Static" in another
    // case and empty text both fall back to Factory too.
    for (const Case c : {Case{"static", DvbMacMode::Static}, Case{"dynamic", DvbMacMode::Dynamic},
                         Case{"factory", DvbMacMode::Factory}, Case{"Static", DvbMacMode::Factory},
                         Case{"", DvbMacMode::Factory}}) {
        Store(kDvbMacModeName, KvType::String, KvStringData(c.mode));
        DvbMacConfigDialog dialog(configuration());
        EXPECT_TRUE(dialog.modeButton(c.opens).isChecked()) << c.mode;
        // The static MAC field is editable only in Static mode, and it is filled from the stored
        // current MAC in every mode.
        EXPECT_EQ(dialog.staticMacField().isEnabled(), c.opens == DvbMacMode::Static) << c.mode;
        EXPECT_EQ(dialog.currentMacText().text(), "00-AA-BB-CC-DD-EE");
        EXPECT_EQ(dialog.staticMacField().text(), "00-AA-BB-CC-DD-EE");
        EXPECT_EQ(dialog.hubField().address(), (Ipv4Address{10, 20, 30, 40}));
    }

    // Values that do not fit the reader's buffer, or a hub that is no address, are not there.
    Store(kCurrentDvbMacName, KvType::String, Bytes(19, 'A'));
    Store(kSatelliteHubIpName, KvType::String, KvStringData("10.20.30"));
    EXPECT_EQ(configuration().Load().currentMac, "");
    EXPECT_EQ(configuration().Load().hubAddress, (Ipv4Address{192, 168, 7, 0}));
}

TEST_F(DvbMacTest, SavesEveryValueWithItsTypeAndExactSize) {
    DvbMacConfigDialog dialog(configuration());
    dialog.staticMacField().setText("00-1a-2B-3c-4D-5e");
    dialog.hubField().SetAddress({10, 1, 2, 254});
    ASSERT_EQ(dialog.Save(), DvbMacSaveResult::Saved);
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kSaved});

    // Each string is stored as its text plus one zero byte: "static" in 7, a MAC in 18. Addresses
    // are padded to 16. UPDATING is one binary zero byte once a save ends.
    const std::pair<const char*, KvValue> expected[] = {
        {"mode", {"DVB_MAC_MODE", KvType::String, Padded("static", 7)}},
        {"current", {"CURRENT_DVB_MAC", KvType::String, Padded("00-1a-2B-3c-4D-5e", 18)}},
        {"factory", {"FACTORY_MAC", KvType::String, Padded("02-51-58-0A-BC-01", 18)}},
        {"receiver", {"RECEIVER_IP", KvType::String, Padded("192.168.7.33", 16)}},
        {"hub", {"SATELLITE_HUB_IP", KvType::String, Padded("10.1.2.254", 16)}},
        {"updating", {"UPDATING", KvType::Binary, Bytes{0x00}}},
    };
    for (const auto& [what, value] : expected) {
        EXPECT_EQ(Stored(value.name.c_str()), value) << what;
    }
    const auto store = KvStore::Open(storePath(), KvStore::Access::Read);
    // Exactly these six values, and no others, are under the key.
    EXPECT_EQ(store->List(kDvbMacKeyPath)->size(), std::size(expected));

    // Dynamic and factory saves leave the current address to the other program.
    for (const DvbMacMode mode : {DvbMacMode::Dynamic, DvbMacMode::Factory}) {
        // The current MAC is stored again on each pass, so its survival is checked for both modes.
        Store(kCurrentDvbMacName, KvType::String, KvStringData("00-00-5E-00-53-01"));
        dialog.modeButton(mode).click();
        EXPECT_FALSE(dialog.staticMacField().isEnabled());
        dialog.staticMacField().setText("not examined");
        EXPECT_EQ(dialog.Save(), DvbMacSaveResult::Saved);
        EXPECT_EQ(Stored(kCurrentDvbMacName)->data, KvStringData("00-00-5E-00-53-01"));
        EXPECT_EQ(Stored(kDvbMacModeName)->data, KvStringData(DvbMacModeText(mode)));
        // "dynamic" and "factory" are seven letters each, plus the zero byte, giving 8.
        EXPECT_EQ(Stored(kDvbMacModeName)->data.size(), 8u);
    }
}

TEST_F(DvbMacTest, RefusesAnInvalidStaticMacAndReportsAStoreItCannotWrite) {
    DvbMacConfigDialog dialog(configuration());
    // An invalid MAC is refused before the store is touched, and the field keeps the text; the
    // store file never appears.
    for (const char* text : {"00:1A:2B:3C:4D:5E", "001A2B3C4D5E"}) {
        prompts.Clear();
        dialog.staticMacField().setText(text);
        EXPECT_EQ(dialog.Save(), DvbMacSaveResult::InvalidMac);
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kInvalidMac});
        EXPECT_EQ(dialog.staticMacField().text(), text);
    }
    EXPECT_FALSE(std::filesystem::exists(storePath()));

    prompts.Clear();
    // The parent directory doesn't exist, so the store can't be written. Dynamic mode is chosen so
    // the MAC check can't decide the result.
    DvbMacConfiguration nowhere(directory / "no-such-directory/registry.sqlite3", kReceiver,
                                kReceiverMac);
    DvbMacConfigDialog unwritable(nowhere);
    unwritable.modeButton(DvbMacMode::Dynamic).click();
    EXPECT_EQ(unwritable.Save(), DvbMacSaveResult::Failed);
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kSaveError});
}

TEST_F(DvbMacTest, TheOtherProgramsAddressShowsUpWhileTheUserTypes) {
    Store(kDvbMacModeName, KvType::String, KvStringData("static"));
    DvbMacConfigDialog dialog(configuration());
    // The partial text and cursor position show that a refresh doesn't disturb the user's edit.
    dialog.staticMacField().setText("00-1A-2B");
    dialog.staticMacField().setCursorPosition(4);
    dialog.hubField().SetAddress({172, 16, 0, 9});

    QProcess* writer = StartTool({"write", kCurrentDvbMacName, "string", "00-00-5E-00-53-42"});
    ASSERT_TRUE(writer->waitForFinished(5000));
    EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();

    // Events are pumped so the refresh timer fires; within 2.5 seconds it must pick up the other
    // process's write.
    EXPECT_TRUE(test::PumpEventsUntil(
        [&] { return dialog.currentMacText().text() == "00-00-5E-00-53-42"; }, 2500ms));
    EXPECT_EQ(dialog.staticMacField().text(), "00-1A-2B");
    EXPECT_EQ(dialog.staticMacField().cursorPosition(), 4);
    EXPECT_EQ(dialog.hubField().address(), (Ipv4Address{172, 16, 0, 9}));

    // After the tool deletes the value, an explicit Refresh clears the text without waiting for
    // the timer.
    StartTool({"delete", kCurrentDvbMacName})->waitForFinished(5000);
    dialog.Refresh();
    EXPECT_EQ(dialog.currentMacText().text(), "");
}

TEST_F(DvbMacTest, AReaderDuringASaveSeesUpdatingSetAndAfterwardsCleared) {
    DvbMacForm form{DvbMacMode::Static, "", "00-11-22-33-44-55", {10, 0, 0, 1}};
    // A first save makes UPDATING exist, so the watcher has a value to report from the start.
    ASSERT_EQ(configuration().Save(form), DvbMacSaveResult::Saved);

    // The watcher's output is read line by line as hex byte values: "00" cleared, "ff" set.
    QProcess* watcher = StartTool({"watch", kUpdatingName, "8000"});
    QByteArray seen;
    // Waits until the watcher has reported the cleared value at least once before any save under
    // watch.
    ASSERT_TRUE(test::PumpEventsUntil(
        [&] {
            watcher->waitForReadyRead(10);
            seen += watcher->readAllStandardOutput();
            return seen.contains("00\n");
        },
        5000ms));
    // The saves are short; a few of them give the polling reader its look inside one.
    for (int save = 0; save < 50 && !seen.contains("ff\n"); ++save) {
        ASSERT_EQ(configuration().Save(form), DvbMacSaveResult::Saved);
        watcher->waitForReadyRead(5);
        seen += watcher->readAllStandardOutput();
    }
    EXPECT_TRUE(seen.contains("ff\n")) << seen.toStdString();
    // Once the saves stop, the last value reported must be the cleared one.
    EXPECT_TRUE(test::PumpEventsUntil(
        [&] {
            watcher->waitForReadyRead(10);
            seen += watcher->readAllStandardOutput();
            return seen.endsWith("00\n");
        },
        2000ms))
        << seen.toStdString();
    // The watcher is ended explicitly once its output has been checked, rather than left running.
    watcher->kill();
    watcher->waitForFinished(2000);
}

}  // namespace
}  // namespace q58
