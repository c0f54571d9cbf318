/*
 * Builds the receiver status panel, a frameless tool dialog filled from the StatusTicker's view.
 * Inside one raised frame, a value column holds the network and satellite fields and an indicator
 * column holds the LEDs, indicator labels, PID list, strength bar and buttons; the frame's size is
 * fixed once at construction. Each tick calls Show with a change set, and Show updates only the
 * widgets whose parts changed. The seven indicators are painted, not widgets: paintEvent draws
 * them left of their labels. The ">>" button creates and destroys the statistics page, shown
 * beside the panel or added to pageLayout_.
 */
#include "status/widgets/status_panel.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/still_group_box.h"
#include "status/receiver_status.h"
#include "status/widgets/value_field.h"

namespace q58 {
namespace {

// The strength bar runs from 0 to this value.
constexpr int kStrengthMaximum = 100;
// The room before each indicator label equals how far left of the label the indicator is painted:
// an offset x of -20 leaves 20 pixels, and the pixmap lands 20 pixels left of the label.
constexpr int kIndicatorIndent = -StatusPanel::kIndicatorOffset.x();
// The least width of a value field, and its room beside the longest text for its sunken frame.
constexpr int kValueWidth = 112;
constexpr int kValueTextPadding = 10;
// Tighter than the style's defaults: the panel packs a dialog's worth of fields.
constexpr int kGroupMargin = 6;
constexpr int kRowSpacing = 2;
// The raised frame round the two columns, the gap between them and between their groups.
constexpr int kFrameLineWidth = 2;
constexpr QMargins kFrameMargins{8, 6, 8, 8};
constexpr int kColumnGap = 8;
constexpr int kGroupGap = 4;
// After each LED's caption, keeping "Signal" apart from the "Lock" LED.
constexpr int kLedCaptionGap = 8;
constexpr int kPageButtonWidth = 40;
// The bar takes what the column leaves beside its two buttons; its own hint would widen the panel.
constexpr int kStrengthMinimumWidth = 48;
// Two rows of PIDs at least, however little room the left column leaves.
constexpr QSize kPidListMinimum{120, 64};

// Wide enough for the blink's longest text.
const QString kLongestValueText = QStringLiteral("Not receiving status...");
// The bar's colour in each band, from red to green.
const QColor kStrengthColours[] = {QColor(200, 40, 40), QColor(220, 150, 20), QColor(40, 150, 60)};

// Pairs a field with its caption; the row order is the array order.
struct FieldCaption {
    StatusPanel::Field field;
    const char* caption;
};

constexpr std::array<FieldCaption, 5> kNetworkFields = {{
    {StatusPanel::Field::ReceiverIp, "Receiver IP Address"},
    {StatusPanel::Field::DefaultGateway, "Default Gateway"},
    {StatusPanel::Field::SubnetMask, "Subnet Mask"},
    {StatusPanel::Field::StatusDestIp, "Status Destination IP"},
    {StatusPanel::Field::DvbMac, "DVB MAC Address"},
}};

constexpr std::array<FieldCaption, 5> kSatelliteFields = {{
    {StatusPanel::Field::SymbolRate, "Symbol Rate (Msps)"},
    {StatusPanel::Field::Frequency, "Frequency (MHz)"},
    {StatusPanel::Field::CodeRate, "Viterbi Code Rate"},
    {StatusPanel::Field::Ber, "Viterbi BER"},
    {StatusPanel::Field::Uncorrectable, "Uncorrectable Errors"},
}};

// Indexed by IndicatorLabel values, so the captions must follow that enum's order.
constexpr std::array<const char*, StatusPanel::kIndicatorCount> kIndicatorCaptions = {
    "IGMP Filter Enabled", "LNB Power", "LNB Fault", "Horizontal/Left",
    "Vertical/Right",      "High",      "Low"};

// Blank yields an empty description, so a screen reader adds nothing to the label.
const char* DescriptionOf(Indicator indicator) {
    switch (indicator) {
        case Indicator::Check:
            return "on";
        case Indicator::Fault:
            return "fault";
        case Indicator::Box:
            return "off";
        case Indicator::Blank:
            break;
    }
    return "";
}

// Grey and any value not listed are described as "grey".
const char* DescriptionOf(LedColour colour) {
    switch (colour) {
        case LedColour::Green:
            return "green";
        case LedColour::Red:
            return "red";
        case LedColour::Grey:
            break;
    }
    return "grey";
}

// Applies the panel's tight margins and spacing and returns the layout, so it can wrap the
// layout's creation in place.
template <typename Layout>
Layout* Compact(Layout* layout) {
    layout->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    layout->setSpacing(kRowSpacing);
    return layout;
}

}  // namespace

StatusPanel::StatusPanel(StatusTicker& ticker, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint),
      ticker_(ticker),
      pidImages_(PidImageList()) {
    setAccessibleName(QStringLiteral("Receiver Status"));
    // Images come first: BuildIndicatorColumn sets the grey LED pixmap from ledImages_.
    LoadImages();
    BuildControls();

    // The controls keep their places while the console slides the panel open and shut, as a
    // dialog's controls do; the panel itself has no minimum size.
    // Styles adjust fonts and margins when they polish; measure what will be shown.
    ensurePolished();
    // Activating the layout makes sizeHint account for every group before it is read.
    content_->layout()->activate();
    // Taken per dimension: the larger of the content's hint and kMinimumPanelSize.
    panelSize_ = content_->sizeHint().expandedTo(kMinimumPanelSize);
    // The content keeps this size however the panel is resized.
    content_->setFixedSize(panelSize_);
    resize(panelSize_);
    // Lay the groups out now, not at the first show, so the indicator positions hold from the
    // start. Parents come before their children in this order.
    content_->layout()->setGeometry(content_->contentsRect());
    for (QWidget* child : content_->findChildren<QWidget*>()) {
        if (child->layout() != nullptr) {
            child->layout()->setGeometry(child->contentsRect());
        }
    }

    // A panel that opens starts its blink afresh, and shows at once what the view holds.
    ticker_.view().RestartBlink();
    // Texts detail while shown; HideWithPage lowers it to Summary.
    ticks_ = ticker_.Subscribe(
        [this](const StatusView& view, const StatusViewChanges& changes) { Show(view, changes); },
        ViewDetail::Texts);
    // All marks every part changed, so every widget takes the view's current state.
    Show(ticker_.view(), StatusViewChanges::All());
}

StatusPanel::~StatusPanel() = default;

void StatusPanel::LoadImages() {
    // LED pixmaps are drawn against the window colour and indicators in the text colour, so both
    // are rebuilt on a palette change.
    const QColor background = palette().color(QPalette::Window);
    for (const LedColour colour : {LedColour::Green, LedColour::Red, LedColour::Grey}) {
        ledImages_[static_cast<std::size_t>(colour)] = LedPixmap(colour, background);
    }
    const QColor ink = palette().color(QPalette::WindowText);
    for (const Indicator indicator :
         {Indicator::Check, Indicator::Fault, Indicator::Box, Indicator::Blank}) {
        indicatorImages_[static_cast<std::size_t>(indicator)] = IndicatorPixmap(indicator, ink);
    }
}

void StatusPanel::BuildControls() {
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(kFrameLineWidth);
    content_ = frame;
    auto* columns = new QHBoxLayout(frame);
    columns->setContentsMargins(kFrameMargins);
    columns->setSpacing(kColumnGap);
    columns->addLayout(BuildValueColumn(frame));
    columns->addLayout(BuildIndicatorColumn(frame), 1);

    // The reset acts on the ticker's status; the panel shows the new value only when a later tick
    // reports the change.
    connect(resetUncorrectable_, &QPushButton::clicked, this,
            [this] { ticker_.status().ResetUncorrectableTotal(); });
    connect(pageButton_, &QPushButton::clicked, this, &StatusPanel::ToggleStatisticsPage);
    // The panel only forwards the request; it does not create the history page.
    connect(historyButton_, &QPushButton::clicked, this, &StatusPanel::historyRequested);
    // Run once the labels exist, so they describe the indicators before the first tick.
    DescribeIndicators();
}

QBoxLayout* StatusPanel::BuildValueColumn(QWidget* frame) {
    // Fixed, so changing texts never move the columns (and the painted indicators); wide
    // enough for the longest text a field shows.
    const int valueWidth = std::max(
        kValueWidth, fontMetrics().horizontalAdvance(kLongestValueText) + kValueTextPadding);

    // Groups with indicators let the panel's painting show through; the others are still.
    auto* network = new QGroupBox(QStringLiteral("Network:"), frame);
    auto* networkGrid = Compact(new QGridLayout(network));
    for (std::size_t i = 0; i < kNetworkFields.size(); ++i) {
        AddValueRow(networkGrid, static_cast<int>(i), kNetworkFields[i].field,
                    kNetworkFields[i].caption, valueWidth);
    }
    auto* igmpRow = new QVBoxLayout;
    // The IGMP indicator row spans both grid columns, under the five fields.
    AddIndicatorRow(igmpRow, IndicatorLabel::IgmpFilter, network);
    networkGrid->addLayout(igmpRow, static_cast<int>(kNetworkFields.size()), 0, 1, 2);

    auto* satellite = new StillGroupBox(QStringLiteral("Satellite"), frame);
    auto* satelliteGrid = Compact(new QGridLayout(satellite));
    for (std::size_t i = 0; i < kSatelliteFields.size(); ++i) {
        AddValueRow(satelliteGrid, static_cast<int>(i), kSatelliteFields[i].field,
                    kSatelliteFields[i].caption, valueWidth);
    }
    resetUncorrectable_ = new QPushButton(QStringLiteral("Reset Uncorrectable Errors"), satellite);
    resetUncorrectable_->setAccessibleName(resetUncorrectable_->text());
    resetUncorrectable_->setAutoDefault(false);
    // The button takes the row below the five fields, right-aligned.
    satelliteGrid->addWidget(resetUncorrectable_, static_cast<int>(kSatelliteFields.size()), 0, 1,
                             2, Qt::AlignRight);

    auto* column = new QVBoxLayout;
    column->setSpacing(kGroupGap);
    column->addWidget(network);
    column->addWidget(satellite);
    // Keeps the groups at the top of the column.
    column->addStretch(1);
    return column;
}

QBoxLayout* StatusPanel::BuildIndicatorColumn(QWidget* frame) {
    auto* column = new QVBoxLayout;
    column->setSpacing(kGroupGap);

    auto* leds = new QHBoxLayout;
    // Pushes the two LEDs and their captions to the right.
    leds->addStretch(1);
    for (const Led led : {Led::Signal, Led::Lock}) {
        const QString caption =
            led == Led::Signal ? QStringLiteral("Signal") : QStringLiteral("Lock");
        auto* picture = new QLabel(frame);
        picture->setFixedSize(kLedSize, kLedSize);
        // Every LED starts grey until Show sets its colour.
        picture->setPixmap(ledImages_[static_cast<std::size_t>(LedColour::Grey)]);
        picture->setAccessibleName(caption + QStringLiteral(" LED"));
        picture->setAccessibleDescription(QString::fromLatin1(DescriptionOf(LedColour::Grey)));
        auto* label = new QLabel(caption, frame);
        label->setBuddy(picture);
        leds->addWidget(picture);
        leds->addWidget(label);
        leds->addSpacing(kLedCaptionGap);
        ledPictures_[static_cast<std::size_t>(led)] = picture;
    }
    column->addLayout(leds);

    auto* lnb = new QGroupBox(QStringLiteral("LNB Configuration"), frame);
    auto* lnbBox = Compact(new QVBoxLayout(lnb));
    AddIndicatorRow(lnbBox, IndicatorLabel::LnbPower, lnb);
    AddIndicatorRow(lnbBox, IndicatorLabel::LnbFault, lnb);
    column->addWidget(lnb);

    auto* switching = new QHBoxLayout;
    auto* polarity = new QGroupBox(QStringLiteral("Polarity"), frame);
    auto* polarityBox = Compact(new QVBoxLayout(polarity));
    AddIndicatorRow(polarityBox, IndicatorLabel::Horizontal, polarity);
    AddIndicatorRow(polarityBox, IndicatorLabel::Vertical, polarity);
    auto* band = new QGroupBox(QStringLiteral("Band"), frame);
    auto* bandBox = Compact(new QVBoxLayout(band));
    AddIndicatorRow(bandBox, IndicatorLabel::High, band);
    AddIndicatorRow(bandBox, IndicatorLabel::Low, band);
    switching->addWidget(polarity);
    switching->addWidget(band);
    column->addLayout(switching);

    auto* contents = new StillGroupBox(QStringLiteral("Selected Contents"), frame);
    auto* contentsBox = Compact(new QVBoxLayout(contents));
    auto* heads = new QHBoxLayout;
    auto* mpeHead = new QLabel(QStringLiteral("MPE"), contents);
    // Matches the list's image column so the heading sits above the icons.
    mpeHead->setFixedWidth(pidImages_.imageSize().width() + IconListBox::kImageColumnExtra);
    mpeHead->setAlignment(Qt::AlignCenter);
    heads->addWidget(mpeHead);
    heads->addWidget(new QLabel(QStringLiteral("PID"), contents), 1);
    contentsBox->addLayout(heads);
    pidList_ = new IconListBox(contents);
    pidList_->SetImageList(&pidImages_);
    pidList_->setAccessibleName(QStringLiteral("Selected Contents"));
    // Its height is what the left column leaves; a list's own hint would stretch the panel.
    pidList_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pidList_->setMinimumSize(kPidListMinimum);
    contentsBox->addWidget(pidList_, 1);
    column->addWidget(contents, 1);

    auto* bottom = new QHBoxLayout;
    auto* strengthGroup = new StillGroupBox(QStringLiteral("Strength"), frame);
    auto* strengthBox = Compact(new QHBoxLayout(strengthGroup));
    strength_ = new QProgressBar(strengthGroup);
    strength_->setRange(0, kStrengthMaximum);
    strength_->setValue(0);
    strength_->setTextVisible(false);
    strength_->setAccessibleName(QStringLiteral("Strength"));
    // Only the width is ignored; the style's height is kept.
    strength_->setSizePolicy(QSizePolicy::Ignored, strength_->sizePolicy().verticalPolicy());
    strength_->setMinimumWidth(kStrengthMinimumWidth);
    strengthBox->addWidget(strength_);
    pageButton_ = new QPushButton(QStringLiteral(">>"), frame);
    pageButton_->setAccessibleName(QStringLiteral("Statistics"));
    pageButton_->setAutoDefault(false);
    pageButton_->setFixedWidth(kPageButtonWidth);
    historyButton_ = new QPushButton(QStringLiteral("History"), frame);
    historyButton_->setAccessibleName(QStringLiteral("Signal history"));
    historyButton_->setAutoDefault(false);
    bottom->addWidget(strengthGroup, 1);
    // Bottom-aligned so the buttons line up with the bottom of the strength group.
    bottom->addWidget(historyButton_, 0, Qt::AlignBottom);
    bottom->addWidget(pageButton_, 0, Qt::AlignBottom);
    column->addLayout(bottom);
    return column;
}

void StatusPanel::AddValueRow(QGridLayout* grid, int row, Field which, const char* caption,
                              int valueWidth) {
    // The grid must already be installed on its group, as Compact(new QGridLayout(group)) does,
    // for the widgets to get the group as parent.
    QWidget* group = grid->parentWidget();
    const QString captionText = QString::fromLatin1(caption);
    auto* label = new QLabel(captionText, group);
    auto* value = new ValueField(captionText, group);
    value->setFixedWidth(valueWidth);
    label->setBuddy(value);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
    // Stored by field value, the index Show uses with the change bits.
    fields_[static_cast<std::size_t>(which)] = value;
}

void StatusPanel::AddIndicatorRow(QBoxLayout* box, IndicatorLabel which, QWidget* group) {
    const QString caption =
        QString::fromLatin1(kIndicatorCaptions[static_cast<std::size_t>(which)]);
    auto* label = new QLabel(caption, group);
    label->setAccessibleName(caption);
    auto* row = new QHBoxLayout;
    // The indicator is painted in this room, left of its label.
    row->addSpacing(kIndicatorIndent);
    row->addWidget(label);
    row->addStretch(1);
    box->addLayout(row);
    // Kept for enabling, accessible descriptions and the painted positions.
    indicatorLabels_[static_cast<std::size_t>(which)] = label;
}

// Each block runs only for its change flag, and widgetsSet_ counts the widgets actually changed,
// so a steady status counts nothing.
void StatusPanel::Show(const StatusView& view, const StatusViewChanges& changes) {
    // Gone to the tray: the view keeps everything, and the panel takes it all when it shows.
    if (hiddenWithConsole_) {
        return;
    }
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        // The change bits are indexed by Field value, like fields_.
        if (changes.fields.test(i)) {
            fields_[i]->SetValue(view.fieldText(static_cast<Field>(i)));
            ++widgetsSet_;
        }
    }
    if (changes.leds) {
        SetLed(Led::Signal, view.led(Led::Signal));
        SetLed(Led::Lock, view.led(Led::Lock));
    }
    if (changes.labels) {
        for (std::size_t i = 0; i < kIndicatorCount; ++i) {
            const bool enabled = view.labelEnabled(static_cast<IndicatorLabel>(i));
            // Only a label whose state differs is touched.
            if (indicatorLabels_[i]->isEnabled() != enabled) {
                indicatorLabels_[i]->setEnabled(enabled);
                ++widgetsSet_;
            }
        }
    }
    if (changes.indicators) {
        // The indicators are painted over the whole panel, so it is invalidated whole, and only
        // when one of them changed: a steady status does not make the panel flicker.
        DescribeIndicators();
        update();
        ++widgetsSet_;
    }
    if (changes.strength) {
        SetStrength(view.strengthValue(), view.strengthBand());
    }
    if (changes.pidRows) {
        // The PID list is rebuilt whole whenever its rows changed.
        pidList_->ResetContent();
        for (const QString& row : view.pidRows()) {
            pidList_->AddItem(row, kPidIconCheck);
        }
        ++widgetsSet_;
    }
    // The page exists only while opened with ">>".
    if (changes.statistics && page_) {
        page_->ShowTexts();
    }
}

void StatusPanel::SetStrength(int value, StrengthBand band) {
    if (strength_->value() != value) {
        strength_->setValue(value);
        ++widgetsSet_;
    }
    // The bar is recoloured only when the band moves; its value is set separately above.
    if (strengthBand_ != band) {
        strengthBand_ = band;
        QPalette palette = strength_->palette();
        // The band selects one of the three colours, from red to green.
        palette.setColor(QPalette::Highlight, kStrengthColours[static_cast<std::size_t>(band)]);
        strength_->setPalette(palette);
        ++widgetsSet_;
    }
}

void StatusPanel::SetLed(Led which, LedColour colour) {
    const auto index = static_cast<std::size_t>(which);
    // An unchanged colour sets neither the pixmap nor the description.
    if (ledStates_[index] == colour) {
        return;
    }
    ledStates_[index] = colour;
    ledPictures_[index]->setPixmap(ledImages_[static_cast<std::size_t>(colour)]);
    ledPictures_[index]->setAccessibleDescription(QString::fromLatin1(DescriptionOf(colour)));
    ++widgetsSet_;
}

void StatusPanel::DescribeIndicators() {
    // The indicators are painted, not widgets, so screen readers hear them through their labels.
    for (std::size_t i = 0; i < kIndicatorCount; ++i) {
        const auto which = static_cast<IndicatorLabel>(i);
        indicatorLabels_[i]->setAccessibleDescription(
            QString::fromLatin1(DescriptionOf(indicatorState(which))));
    }
}

Indicator StatusPanel::indicatorState(IndicatorLabel which) const {
    // Read from the ticker's view on each call, not cached, so paintEvent always draws the view's
    // current state.
    return ticker_.view().indicator(which);
}

bool StatusPanel::labelEnabled(IndicatorLabel which) const {
    return indicatorLabel(which)->isEnabled();
}

QPoint StatusPanel::indicatorPosition(IndicatorLabel which) const {
    const QLabel* label = indicatorLabel(which);
    // The label's top-left in panel coordinates plus the offset: a label at (30, 100) with an
    // offset of (-20, 2) gives (10, 102).
    return label->mapTo(this, QPoint(0, 0)) + kIndicatorOffset;
}

QString StatusPanel::fieldText(Field which) const {
    return fields_[static_cast<std::size_t>(which)]->text();
}

int StatusPanel::strengthBarValue() const {
    return strength_->value();
}

QStringList StatusPanel::pidRows() const {
    QStringList rows;
    for (int row = 0; row < pidList_->count(); ++row) {
        rows << pidList_->textAt(row);
    }
    return rows;
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    // The dialog paints first, so the indicators are drawn over it.
    QDialog::paintEvent(event);
    QPainter painter(this);
    for (std::size_t i = 0; i < kIndicatorCount; ++i) {
        const auto which = static_cast<IndicatorLabel>(i);
        painter.drawPixmap(indicatorPosition(which),
                           indicatorImages_[static_cast<std::size_t>(indicatorState(which))]);
    }
}

void StatusPanel::ToggleStatisticsPage() {
    // Resetting the pointer destroys the page, whose destructor closes its totals.
    if (page_) {
        pageButton_->setText(QStringLiteral(">>"));
        page_.reset();
        return;
    }
    // The page works on the view's statistics rather than totals of its own.
    page_ = std::make_unique<StatisticsPage>(ticker_.view().statistics(), this);
    if (pageLayout_ != nullptr) {
        // Clearing the window flags makes the page a plain child widget inside pageLayout_.
        page_->setWindowFlags(Qt::Widget);
        pageLayout_->addWidget(page_.get(), 0, Qt::AlignBottom);
        page_->show();
    } else {
        // Placed before show so it never appears elsewhere first, and again after show, once its
        // frame geometry is final.
        PlacePage();
        page_->show();
        PlacePage();
    }
    pageButton_->setText(QStringLiteral("<<"));
}

void StatusPanel::ResetStatisticsTotals() {
    if (page_) {
        page_->ResetTotals();
    }
}

void StatusPanel::HideWithPage() {
    // Set before hide, so showEvent knows to take the whole view again.
    hiddenWithConsole_ = true;
    // Summary detail while hidden; showEvent restores Texts.
    ticks_.SetDetail(ViewDetail::Summary);
    hide();
    if (page_) {
        page_->hide();
    }
}

void StatusPanel::ShowPage() {
    if (page_) {
        page_->show();
    }
}

void StatusPanel::PlacePage() {
    // Left edge at the panel's right edge, bottoms level, the page's own size kept.
    const QRect panel = frameGeometry();
    const QRect page = page_->frameGeometry();
    // With the panel's frame ending at x 399 and y 499 and a page 405 high, the page goes to (400,
    // 95).
    page_->move(panel.right() + 1, panel.bottom() + 1 - page.height());
}

void StatusPanel::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // An embedded page moves with its layout; only a page that is a window of its own needs
    // placing.
    if (page_ && page_->isWindow()) {
        PlacePage();
    }
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (page_ && page_->isWindow()) {
        PlacePage();
    }
}

void StatusPanel::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Palette changes can arrive before BuildControls has made the LED pictures; the null check
    // skips those.
    if (event->type() == QEvent::PaletteChange && ledPictures_[0] != nullptr) {
        LoadImages();
        for (std::size_t i = 0; i < ledPictures_.size(); ++i) {
            // The LEDs take the new images in their stored colours; update() repaints the
            // indicators with theirs.
            ledPictures_[i]->setPixmap(ledImages_[static_cast<std::size_t>(ledStates_[i])]);
        }
        update();
    }
}

void StatusPanel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Back from the tray: full detail again, and every part redrawn from the view, since Show
    // ignored ticks while hidden.
    if (hiddenWithConsole_) {
        hiddenWithConsole_ = false;
        ticks_.SetDetail(ViewDetail::Texts);
        Show(ticker_.view(), StatusViewChanges::All());
    }
    // While shown, the blink goes on without datagrams.
    ticks_.SetWatching(true);
}

void StatusPanel::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // While hidden, ticks no longer keep the blink going.
    ticks_.SetWatching(false);
}

void StatusPanel::closeEvent(QCloseEvent* event) {
    // The window manager's close would hide the panel behind the console's back.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace q58
