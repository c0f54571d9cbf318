/*
 * Drives the file dialog that MessageBoxResponder::AskFileName shows for a settings-file save
 * request. AskFileName runs the dialog modally, so each test first queues a zero-delay timer. The
 * timer fires inside the dialog's own event loop, finds the dialog as the active modal widget, and
 * acts on it. Whatever the test leaves open is rejected, so the modal call always returns.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <functional>

#include "controls/message_box_responder.h"
#include "support/event_pump.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

// The request is for saving, with the Q58 filter listed first. Its last field is "Q58", which the
// tests show is appended to a name typed without an extension.
const FileRequest kSettingsSave{FileDialogMode::Save,
                                "Q58 Configuration Files (*.Q58);;All Files (*)", "Q58"};

// Runs `act` on the file dialog once it is open; the dialog is rejected if `act` leaves it open.
std::optional<std::filesystem::path> AnswerDialog(const FileRequest& request,
                                                  const std::function<void(QFileDialog&)>& act) {
    // The timer is queued before AskFileName blocks, so it runs only once the modal loop processes
    // events with the dialog active. A failing ASSERT_NE here leaves only the lambda.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    MessageBoxResponder responder;
    return responder.AskFileName(request);
}

std::vector<std::string> ListedNames(QFileDialog& dialog) {
    std::vector<std::string> names;
    // "listView" is the object name of the list inside Qt's widget-based dialog. A dialog without
    // such a child gives an empty list.
    auto* view = dialog.findChild<QAbstractItemView*>("listView");
    if (view == nullptr) {
        return names;
    }
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        names.push_back(view->model()->index(row, 0, root).data().toString().toStdString());
    }
    // The names are sorted, so the expectations don't depend on the model's row order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SettingsFileDialog, ListsSettingsFilesWhateverTheCaseOfTheirExtension) {
    test::TempDir dir;
    for (const char* name : {"upper.Q58", "lower.q58", "other.txt"}) {
        std::ofstream(dir / name) << "x";
    }
    std::vector<std::string> listed;
    AnswerDialog(kSettingsSave, [&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(dir.path().string()));
        // The test waits up to 3 s for both settings files, then pumps 100 ms more so that a late
        // third entry would be caught.
        test::PumpEventsUntil([&] { return ListedNames(dialog).size() >= 2; }, 3s);
        test::PumpEventsFor(100ms);
        listed = ListedNames(dialog);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"lower.q58", "upper.Q58"}));
}

TEST(SettingsFileDialog, ANameTypedWithoutExtensionGetsTheDefaultOne) {
    test::TempDir dir;
    const auto chosen = AnswerDialog(kSettingsSave, [&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(dir.path().string()));
        // The name is typed without an extension, and accept is invoked on the dialog by name.
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("receiver");
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, dir / "receiver.Q58");
}

TEST(SettingsFileDialog, AsksBeforeReplacingAnExistingFile) {
    test::TempDir dir;
    std::ofstream(dir / "kept.Q58") << "x";
    QString question;
    const auto chosen = AnswerDialog(kSettingsSave, [&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(dir.path().string()));
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("kept");
        // This timer is queued before accept raises the replace question modally. It then fires in
        // that box's loop, records the text and answers No.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                question = box->text();
                box->button(QMessageBox::No)->click();
            }
        });
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_TRUE(question.contains("kept.Q58")) << question.toStdString();
    EXPECT_FALSE(chosen) << "declining the question leaves the choice open";
}

TEST(SettingsFileDialog, CancellingChoosesNothing) {
    // Once the dialog is rejected here, it is no longer visible, so AnswerDialog does not reject
    // it a second time.
    EXPECT_FALSE(AnswerDialog(kSettingsSave, [](QFileDialog& dialog) { dialog.reject(); }));
}

}  // namespace
}  // namespace q58
