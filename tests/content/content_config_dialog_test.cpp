/*
 * Tests ContentConfigDialog against a simulated receiver running in its own thread. The fixture
 * registers the simulator as the selected device. Open downloads the receiver's PID table into the
 * list, Add, EditRow and the delete calls edit it locally, and Send uploads the table and checks
 * it. ScriptedPrompts answers and records each message box. ReceiverFaults make the simulator drop
 * replies or alter data so the error paths can be reached.
 */
#include "console/content_config_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

#include "console/dvb_mac_config_dialog.h"
#include "controls/console_pictures.h"
#include "platform/kv_store.h"
#include "q58sim/receiver_thread.h"
#include "session/console_operations.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using sim::ReceiverThread;
using test::ScriptedPrompts;

// The same port is given to the simulator and to the device entry, so the console reaches the
// simulator.
constexpr std::uint16_t kSimStatusPort = 47131;

// Builds the expected stop box with a single Ok button, titled "Error" unless another title is
// given.
Prompt StopBox(const char* text, const char* title = "Error") {
    return {text, title, PromptIcon::Stop, PromptButtons::Ok};
}

// A failed download offers Abort, Retry and Ignore; the tests script each answer in turn.
const Prompt kDownloadError{kPidDownloadErrorText, "Error", PromptIcon::Stop,
                            PromptButtons::AbortRetryIgnore};

class ContentConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is added only once the simulator has started, using the simulator's own
        // initial address and MAC, and index 0 is selected so the dialog talks to it.
        ASSERT_TRUE(receiver.started());
        const sim::ReceiverState initial = receiver.state();
        ASSERT_TRUE(state.AddDevice(initial.address(), initial.mac, kSimStatusPort));
        state.SetSelectedIndex(0);
    }

    // The list's row texts, top to bottom.
    QStringList Rows() {
        QStringList rows;
        for (int row = 0; row < dialog.list().count(); ++row) {
            rows << dialog.list().textAt(row);
        }
        return rows;
    }
    void Type(const char* text) { dialog.pidField().setText(text); }

    // Members are built in declaration order: the simulator first, then the state in the temp
    // directory, the console over that state, and the dialog over the console last.
    ReceiverThread receiver{sim::ReceiverState{}, kSimStatusPort};
    test::TempDir directory;
    ConsoleState state{directory.path()};
    HeadlessConsole console{state};
    ScriptedPrompts prompts;
    ContentConfigDialog dialog{console};
};

TEST_F(ContentConfigDialogTest, OpensWithTheReceiverTableUnderTheMpeImage) {
    EXPECT_EQ(dialog.windowTitle(), "Content Configuration");
    ASSERT_TRUE(dialog.Open());
    EXPECT_TRUE(prompts.shown().empty());
    // The simulator's default table shows as two rows, each PID in decimal and in four-digit hex,
    // e.g. 256 as 0x0100.
    EXPECT_EQ(Rows(), (QStringList{"256 (0x0100)", "257 (0x0101)"}));
    for (int row = 0; row < dialog.list().count(); ++row) {
        EXPECT_EQ(dialog.list().imageIndexAt(row), kPidIconCheck);
    }
    EXPECT_FALSE(dialog.progressWindow().isOpen());
}

TEST_F(ContentConfigDialogTest, AFailedDownloadLeavesTheChoiceToTheUser) {
    ASSERT_TRUE(dialog.Open());
    const auto header = dialog.configuration().editor().table().header;

    // Abort closes the dialog.
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 4; });
    prompts.Script({PromptAnswer::Abort});
    // Abort makes Open fail and leaves the dialog Rejected.
    EXPECT_FALSE(dialog.Open());
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kDownloadError});
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Ignore starts an empty list under the header held before.
    prompts.Clear();
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 4; });
    prompts.Script({PromptAnswer::Ignore});
    ASSERT_TRUE(dialog.Open());
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kDownloadError});
    EXPECT_TRUE(Rows().isEmpty());
    // After Ignore the header from the last good download is kept, though the list is empty.
    EXPECT_EQ(dialog.configuration().editor().table().header, header);

    // Retry downloads again.
    prompts.Clear();
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.swallowReplies = 4; });
    prompts.Script({PromptAnswer::Retry});
    ASSERT_TRUE(dialog.Open());
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{kDownloadError});
    // After Retry the download goes through and the two default rows are back, with the progress
    // window closed.
    EXPECT_EQ(Rows(), (QStringList{"256 (0x0100)", "257 (0x0101)"}));
    EXPECT_FALSE(dialog.progressWindow().isOpen());
}

TEST_F(ContentConfigDialogTest, AddingKeepsTheFieldAndSaysWhatItRefuses) {
    ASSERT_TRUE(dialog.Open());
    // "12abc" is added as 12, shown as "12 (0x000C)"; only the leading digits count, and the field
    // keeps what was typed.
    Type("12abc");
    EXPECT_EQ(dialog.Add(), PidEditResult::Added);
    EXPECT_EQ(dialog.pidField().text(), "12abc");
    EXPECT_EQ(Rows(), (QStringList{"256 (0x0100)", "257 (0x0101)", "12 (0x000C)"}));

    struct Case {
        const char* text;
        Prompt prompt;
    };
    // Hex input is accepted. 8191 (0x1FFF), -1 and 0x2000 are refused as out of range. "0x100" is
    // 256, already listed, so it is refused as a duplicate. In every case the field keeps its
    // text.
    const Case refusals[] = {
        {"8191", StopBox("Invalid PID value")},
        {"-1", StopBox("Invalid PID value")},
        {"0x2000", StopBox("Invalid PID value")},
        {"0x100", StopBox("Entry already found in table")},
    };
    for (const Case& c : refusals) {
        prompts.Clear();
        Type(c.text);
        dialog.Add();
        EXPECT_EQ(prompts.shown(), std::vector<Prompt>{c.prompt}) << c.text;
        EXPECT_EQ(dialog.pidField().text(), c.text);
    }
    EXPECT_EQ(Rows().size(), 3);

    // Thirteen more PIDs, 20 to 32, bring the table from 3 rows to 16; the next new PID is refused
    // as TableFull.
    for (int pid = 20; pid < 33; ++pid) {
        Type(QString::number(pid).toLatin1().constData());
        EXPECT_EQ(dialog.Add(), PidEditResult::Added);
    }
    prompts.Clear();
    Type("14");
    EXPECT_EQ(dialog.Add(), PidEditResult::TableFull);
    EXPECT_EQ(Rows().size(), 16);
    EXPECT_EQ(prompts.shown(),
              std::vector<Prompt>{StopBox("Unable to add PID -- Table Full", "Table Full")});
    prompts.Clear();
    // 32 is refused as a duplicate even with the table full, so the duplicate check comes before
    // the full check.
    Type("32");
    EXPECT_EQ(dialog.Add(), PidEditResult::Duplicate);
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{StopBox("Entry already found in table")});
}

TEST_F(ContentConfigDialogTest, ADoubleClickedRowIsChangedInPlace) {
    ASSERT_TRUE(dialog.Open());
    Type("99");
    // Selecting a row clears the field; only EditRow copies the row's PID into it and starts edit
    // mode.
    dialog.list().setCurrentRow(1);
    EXPECT_TRUE(dialog.pidField().text().isEmpty());
    dialog.EditRow(1);
    EXPECT_EQ(dialog.pidField().text(), "257");
    EXPECT_TRUE(dialog.configuration().editor().editMode());

    Type("0x1FFE");
    // In edit mode Add replaces row 1 in place: 0x1FFE is 8190. Edit mode then ends.
    EXPECT_EQ(dialog.Add(), PidEditResult::Changed);
    EXPECT_EQ(Rows(), (QStringList{"256 (0x0100)", "8190 (0x1FFE)"}));
    EXPECT_FALSE(dialog.configuration().editor().editMode());

    // Choosing another row ends a change.
    dialog.list().setCurrentRow(0);
    // Starting an edit on row 0 and then selecting row 1 must end the edit without changing
    // anything.
    dialog.EditRow(0);
    dialog.list().setCurrentRow(1);
    EXPECT_FALSE(dialog.configuration().editor().editMode());

    // Row 1 is deleted. After the list refills no row is selected, so the second delete leaves the
    // list alone.
    dialog.DeleteSelected();
    EXPECT_EQ(Rows(), (QStringList{"256 (0x0100)"}));
    dialog.DeleteSelected();  // nothing selected after the refill
    EXPECT_EQ(Rows(), (QStringList{"256 (0x0100)"}));
}

TEST_F(ContentConfigDialogTest, SendUploadsVerifiesAndUpdatesTheAppliedSettings) {
    ASSERT_TRUE(dialog.Open());
    // Sending an empty list must leave every entry in the simulator's table equal to a default
    // PidEntry, and must mark the PID settings applied.
    dialog.DeleteAll();
    EXPECT_TRUE(Rows().isEmpty());
    ASSERT_TRUE(dialog.Send());
    const Prompt success{"New configuration successfully applied", "Success",
                         PromptIcon::Information, PromptButtons::Ok};
    EXPECT_EQ(prompts.shown(), std::vector<Prompt>{success});
    for (const PidEntry& entry : receiver.state().pidTable.entries) {
        EXPECT_EQ(entry, PidEntry{});
    }
    EXPECT_TRUE(state.appliedSettings().pidApplied);
    EXPECT_FALSE(dialog.progressWindow().isOpen());

    // A receiver that drops one MPE flag fails the verification; the table stays as edited.
    prompts.Clear();
    // Cleared by hand, so it shows that the failed Send below does not set it.
    state.appliedSettings().pidApplied = false;
    receiver.SetFaults([](sim::ReceiverFaults& f) { f.stripMpeFlag = true; });
    // 0x20 is 32, the only row left for the failing send.
    Type("0x20");
    dialog.Add();
    EXPECT_FALSE(dialog.Send());
    EXPECT_EQ(prompts.shown(),
              std::vector<Prompt>{StopBox("Unable to upload new PID table to Q58")});
    EXPECT_EQ(Rows(), (QStringList{"32 (0x0020)"}));
    EXPECT_FALSE(state.appliedSettings().pidApplied);
}

TEST_F(ContentConfigDialogTest, ConfigureDvbMacOpensForTheSelectedReceiver) {
    test::TempDir storeDir;
    const std::string storePath = (storeDir / "registry.sqlite3").string();
    // The dialog opened by ConfigureDvbMac reads its store from this variable, so it is pointed at
    // a fresh store in a temp directory.
    ASSERT_EQ(setenv(kKvStorePathVariable, storePath.c_str(), 1), 0);
    QString factory;
    QString address;
    // A zero-delay timer runs inside the modal dialog's event loop, reads its fields and rejects
    // it, so ConfigureDvbMac returns. If no modal dialog opened, both strings stay empty and the
    // checks fail.
    QTimer::singleShot(0, [&] {
        auto* opened = qobject_cast<DvbMacConfigDialog*>(QApplication::activeModalWidget());
        if (opened != nullptr) {
            factory = opened->factoryMacText().text();
            address = opened->receiverIpText().text();
            opened->reject();
        }
    });
    dialog.ConfigureDvbMac();
    unsetenv(kKvStorePathVariable);
    // The factory MAC and address shown are the simulated receiver's defaults.
    EXPECT_EQ(factory, "02-51-58-00-00-01");
    EXPECT_EQ(address, "127.0.0.51");
}

}  // namespace
}  // namespace q58
