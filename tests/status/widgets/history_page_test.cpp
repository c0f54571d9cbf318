/*
 * Tests for HistoryPage, which draws a SignalHistory as a chart over a chosen range and exports
 * the shown range as CSV. Prepare builds histories on a shared fake clock, and the tests grab the
 * chart as an image to check pixel colours and to count paints under the event loop. Export goes
 * through a replaceable save-file asker, and errors are reported through scripted prompts that the
 * tests read back. Later tests check the receiver label, its accessible name and that the range
 * selector stays in step with SetRangeChoice.
 */
#include "status/widgets/history_page.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <fstream>
#include <iterator>

#include "platform/tick.h"
#include "status/history_test_datagrams.h"
#include "status/widgets/history_chart.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using test::FixedWallClock;
using test::PacketOf;
using test::Reading;

// Start of the fake tick clock for every test; the fixture resets it for each one.
constexpr std::uint32_t kStartTick = 1'000'000;

// Which history the page is shown with.
enum class Prepared { Empty, OneSample, AllGaps, LostLockMinute };

// Advances the shared clock as it adds, so histories prepared one after another lie at later
// times.
void Prepare(SignalHistory& history, ScopedFakeClock& clock, Prepared prepared) {
    switch (prepared) {
        case Prepared::Empty:
            return;
        case Prepared::OneSample:
            history.Add(PacketOf(Reading{}), clock.now());
            clock.Advance(1000);
            return;
        case Prepared::AllGaps:
            // One datagram, then longer than the widest window at seconds without any.
            history.Add(PacketOf(Reading{}), clock.now());
            clock.Advance(2 * 3600 * 1000);
            return;
        case Prepared::LostLockMinute:
            // 120 seconds, one reading each, with the lock flags and 40 uncorrectable errors set
            // for seconds 30 to 89, the middle minute.
            for (int second = 0; second < 120; ++second) {
                Reading reading;
                if (second >= 30 && second < 90) {
                    reading.lockFlags = kLockSignal;
                    reading.uncorrectable = 40;
                }
                history.Add(PacketOf(reading), clock.now());
                clock.Advance(1000);
            }
            return;
    }
}

QColor PixelInStrengthPane(const QImage& image) {
    // Right of the middle, a third of the way down: inside the strength pane at any size.
    return image.pixelColor(image.width() * 3 / 4, image.height() / 3);
}

class HistoryPageTest : public ::testing::Test {
protected:
    ScopedFakeClock clock{kStartTick};
    // A fixed wall clock, together with the UTC zone below, keeps the export file name's timestamp
    // the same on every run.
    SignalHistory history{FixedWallClock()};
    test::ScriptedPrompts prompts;
    test::ScopedTimeZone zone{"UTC0"};
};

TEST_F(HistoryPageTest, DrawsEveryPreparedHistoryInEveryRange) {
    struct Case {
        const char* what;
        Prepared prepared;
    };
    const Case cases[] = {{"empty", Prepared::Empty},
                          {"one sample", Prepared::OneSample},
                          {"all gaps", Prepared::AllGaps},
                          {"lock lost for a minute", Prepared::LostLockMinute}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignalHistory prepared(FixedWallClock());
        Prepare(prepared, clock, c.prepared);
        HistoryPage page(prepared);
        page.show();
        // Every range choice is drawn for each history, checking that the shown range keeps the
        // choice's resolution and never exceeds its slot count.
        for (std::size_t choice = 0; choice < kHistoryRangeChoices.size(); ++choice) {
            page.SetRangeChoice(choice);
            page.Refresh();
            const QImage image = page.chart()->grab().toImage();
            ASSERT_FALSE(image.isNull());
            const HistoryRange range = page.shownRange();
            EXPECT_EQ(range.resolution, kHistoryRangeChoices[choice].resolution);
            EXPECT_LE(range.lastSlot - range.firstSlot + 1,
                      static_cast<std::int64_t>(kHistoryRangeChoices[choice].slotCount));
        }
    }
}

TEST_F(HistoryPageTest, GapsAndBandsShowWhereTheyBelong) {
    const HistoryChartColours colours;
    const QColor bands[] = {colours.red, colours.amber, colours.green};
    {
        SignalHistory empty(FixedWallClock());
        HistoryPage page(empty);
        page.show();
        const QColor pixel = PixelInStrengthPane(page.chart()->grab().toImage());
        EXPECT_NE(std::find(std::begin(bands), std::end(bands), pixel), std::end(bands))
            << "an empty history shows the strength bands and no gap";
    }
    {
        SignalHistory gaps(FixedWallClock());
        Prepare(gaps, clock, Prepared::AllGaps);
        HistoryPage page(gaps);
        page.show();
        page.Refresh();
        // Two hours without datagrams leaves the whole window empty, so the pane shows the
        // no-status colour.
        EXPECT_EQ(PixelInStrengthPane(page.chart()->grab().toImage()), colours.noStatus);
    }

    // Lock lost in the middle of the last two minutes, drawn in the last 10 minutes' window.
    SignalHistory lost(FixedWallClock());
    Prepare(lost, clock, Prepared::LostLockMinute);
    HistoryPage page(lost);
    page.resize(900, 600);
    page.show();
    page.Refresh();
    const QImage image = page.chart()->grab().toImage();
    // The window's newest two minutes are its right fifth; the lost minute is that fifth's middle.
    const int x = image.width() - 6 - (image.width() - 64 - 6) / 10;
    EXPECT_EQ(image.pixelColor(x, image.height() / 3), colours.lostLock);
}

TEST_F(HistoryPageTest, RepaintsOnlyWhenASlotIsCompleted) {
    history.Add(PacketOf(Reading{}), clock.now());
    HistoryPage page(history);
    page.show();
    // Waits for the first paint and then lets any follow-up paints settle, so that later counts
    // start from a steady value.
    ASSERT_TRUE(test::PumpEventsUntil([&] { return page.chart()->paints() > 0; }));
    test::PumpEventsFor(std::chrono::milliseconds(50));
    const std::uint64_t settled = page.chart()->paints();

    // More datagrams within the same second, and ticks without time passing: nothing new shown.
    clock.Advance(300);
    history.Add(PacketOf(Reading{}), clock.now());
    page.Refresh();
    page.Refresh();
    test::PumpEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(page.chart()->paints(), settled);

    // The second completes: one repaint.
    clock.Advance(1000);
    page.Refresh();
    test::PumpEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(page.chart()->paints(), settled + 1);

    // At minutes, seconds passing do not repaint until the minute is complete.
    page.SetRangeChoice(3);
    test::PumpEventsFor(std::chrono::milliseconds(50));
    const std::uint64_t atMinutes = page.chart()->paints();
    for (int second = 0; second < 10; ++second) {
        clock.Advance(1000);
        history.Add(PacketOf(Reading{}), clock.now());
        page.Refresh();
    }
    test::PumpEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(page.chart()->paints(), atMinutes);
    // Sixty more seconds complete a minute slot, giving exactly one repaint.
    clock.Advance(60'000);
    page.Refresh();
    test::PumpEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(page.chart()->paints(), atMinutes + 1);
}

TEST_F(HistoryPageTest, ANewReceiverRedrawsAtOnce) {
    history.Add(PacketOf(Reading{}), clock.now());
    clock.Advance(5000);
    HistoryPage page(history);
    page.Refresh();
    EXPECT_EQ(page.receiverText(), QStringLiteral("Receiver 02-51-58-00-00-01"));
    // Following another receiver clears what is shown; lastSlot −1 means an empty range.
    history.Follow({0x02, 0x51, 0x58, 0, 0, 9});
    page.Refresh();
    EXPECT_EQ(page.receiverText(), QStringLiteral("No status received yet"));
    EXPECT_EQ(page.shownRange().lastSlot, -1);
}

TEST_F(HistoryPageTest, ExportWritesTheShownRange) {
    test::TempDir dir;
    for (int second = 0; second < 5; ++second) {
        history.Add(PacketOf(Reading{}), clock.now());
        clock.Advance(1000);
    }
    HistoryPage page(history);
    page.Refresh();
    QString suggested;
    // The asker records the suggested name and returns a path in the temporary directory, with no
    // dialog shown.
    page.SetSaveFileAsker([&](QWidget*, const QString& name) {
        suggested = name;
        return std::optional(dir / "out.csv");
    });
    ASSERT_TRUE(page.Export());
    EXPECT_EQ(suggested, QStringLiteral("history-02-51-58-00-00-01-20260115-120005.csv"));
    std::ifstream in(dir / "out.csv", std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, HistoryCsvText(history, page.shownRange()));
    // A header line plus one line per second of the five datagrams.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + 5);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(HistoryPageTest, ExportCancelledOrUnwritable) {
    test::TempDir dir;
    history.Add(PacketOf(Reading{}), clock.now());
    HistoryPage page(history);
    // Returning nullopt is a cancel: Export fails without showing any prompt.
    page.SetSaveFileAsker([](QWidget*, const QString&) { return std::nullopt; });
    EXPECT_FALSE(page.Export());
    EXPECT_TRUE(prompts.shown().empty()) << "a cancel says nothing";

    // The parent directory does not exist, so the write fails and Export shows one stop prompt
    // naming the path.
    const auto unwritable = dir / "missing" / "out.csv";
    page.SetSaveFileAsker([&](QWidget*, const QString&) { return std::optional(unwritable); });
    EXPECT_FALSE(page.Export());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0], (Prompt{"Could not write the history to " + unwritable.string(),
                                          "Error", PromptIcon::Stop, PromptButtons::Ok}));
}

TEST_F(HistoryPageTest, AScreenReaderReadsTheReceiverShown) {
    history.Add(PacketOf(Reading{}), clock.now());
    clock.Advance(5000);
    HistoryPage page(history);
    page.Refresh();
    // Finds the label by its text, since the page exposes no accessor for it.
    const auto shownReceiver = [&]() -> const QLabel* {
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            if (label->text() == page.receiverText()) {
                return label;
            }
        }
        return nullptr;
    };
    ASSERT_NE(shownReceiver(), nullptr);
    EXPECT_EQ(shownReceiver()->accessibleName(), QStringLiteral("Receiver 02-51-58-00-00-01"));
    history.Follow({0x02, 0x51, 0x58, 0, 0, 9});
    page.Refresh();
    ASSERT_NE(shownReceiver(), nullptr);
    // The accessible name follows the text after a refresh, not only when the page is built.
    EXPECT_EQ(shownReceiver()->accessibleName(), QStringLiteral("No status received yet"));
}

TEST_F(HistoryPageTest, ControlsCarryAccessibleNames) {
    HistoryPage page(history);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("History"));
    for (const QWidget* control : {static_cast<const QWidget*>(page.rangeSelector()),
                                   static_cast<const QWidget*>(page.exportButton()),
                                   static_cast<const QWidget*>(page.chart())}) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
    }
    EXPECT_EQ(page.exportButton()->text(), QStringLiteral("Export..."));
    // The selector and the procedure agree.
    page.rangeSelector()->setCurrentIndex(2);
    EXPECT_EQ(page.rangeChoice(), 2u);
    page.SetRangeChoice(1);
    EXPECT_EQ(page.rangeSelector()->currentIndex(), 1);
    // One past the last choice is ignored, leaving choice 1 in place.
    page.SetRangeChoice(kHistoryRangeChoices.size());
    EXPECT_EQ(page.rangeChoice(), 1u) << "an unknown choice changes nothing";
}

}  // namespace
}  // namespace q58
