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

#include "status/widgets/value_field.h"

namespace q58 {
namespace {

constexpr int kStrengthMaximum = 100;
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

const QString kNotReceiving = QStringLiteral("Not receiving");
const QString kStatusEllipsis = QStringLiteral("status...");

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

constexpr std::array<const char*, StatusPanel::kIndicatorCount> kIndicatorCaptions = {
    "IGMP Filter Enabled", "LNB Power", "LNB Fault", "Horizontal/Left",
    "Vertical/Right",      "High",      "Low"};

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

template <typename Layout>
Layout* Compact(Layout* layout) {
    layout->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    layout->setSpacing(kRowSpacing);
    return layout;
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

StatusPanel::StatusPanel(ReceiverStatus& status,
                         std::function<std::optional<Ipv4Address>()> selectedAddress,
                         QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint),
      status_(status),
      selectedAddress_(std::move(selectedAddress)),
      pidImages_(PidImageList()) {
    setAccessibleName(QStringLiteral("Receiver Status"));
    LoadImages();
    BuildControls();
    SetField(Field::StatusDestIp, kNotReceiving + QLatin1Char(' ') + kStatusEllipsis);

    // The controls keep their places while the console slides the panel open and shut, as a
    // dialog's controls do; the panel itself has no minimum size.
    // Styles adjust fonts and margins when they polish; measure what will be shown.
    ensurePolished();
    content_->layout()->activate();
    panelSize_ = content_->sizeHint().expandedTo(kMinimumPanelSize);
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

    connect(&timer_, &QTimer::timeout, this, &StatusPanel::Refresh);
    timer_.start(kRefreshMs);
}

StatusPanel::~StatusPanel() = default;

void StatusPanel::LoadImages() {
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

    connect(resetUncorrectable_, &QPushButton::clicked, this,
            [this] { status_.ResetUncorrectableTotal(); });
    connect(pageButton_, &QPushButton::clicked, this, &StatusPanel::ToggleStatisticsPage);
    connect(historyButton_, &QPushButton::clicked, this, &StatusPanel::historyRequested);
    DescribeIndicators();
}

QBoxLayout* StatusPanel::BuildValueColumn(QWidget* frame) {
    // Fixed, so changing texts never move the columns (and the painted indicators); wide
    // enough for the longest text a field shows.
    const int valueWidth = std::max(
        kValueWidth,
        fontMetrics().horizontalAdvance(kNotReceiving + QLatin1Char(' ') + kStatusEllipsis) +
            kValueTextPadding);

    auto* network = new QGroupBox(QStringLiteral("Network:"), frame);
    auto* networkGrid = Compact(new QGridLayout(network));
    for (std::size_t i = 0; i < kNetworkFields.size(); ++i) {
        AddValueRow(networkGrid, static_cast<int>(i), kNetworkFields[i].field,
                    kNetworkFields[i].caption, valueWidth);
    }
    auto* igmpRow = new QVBoxLayout;
    AddIndicatorRow(igmpRow, IndicatorLabel::IgmpFilter, network);
    networkGrid->addLayout(igmpRow, static_cast<int>(kNetworkFields.size()), 0, 1, 2);

    auto* satellite = new QGroupBox(QStringLiteral("Satellite"), frame);
    auto* satelliteGrid = Compact(new QGridLayout(satellite));
    for (std::size_t i = 0; i < kSatelliteFields.size(); ++i) {
        AddValueRow(satelliteGrid, static_cast<int>(i), kSatelliteFields[i].field,
                    kSatelliteFields[i].caption, valueWidth);
    }
    resetUncorrectable_ = new QPushButton(QStringLiteral("Reset Uncorrectable Errors"), satellite);
    resetUncorrectable_->setAccessibleName(resetUncorrectable_->text());
    resetUncorrectable_->setAutoDefault(false);
    satelliteGrid->addWidget(resetUncorrectable_, static_cast<int>(kSatelliteFields.size()), 0, 1,
                             2, Qt::AlignRight);

    auto* column = new QVBoxLayout;
    column->setSpacing(kGroupGap);
    column->addWidget(network);
    column->addWidget(satellite);
    column->addStretch(1);
    return column;
}

QBoxLayout* StatusPanel::BuildIndicatorColumn(QWidget* frame) {
    auto* column = new QVBoxLayout;
    column->setSpacing(kGroupGap);

    auto* leds = new QHBoxLayout;
    leds->addStretch(1);
    for (const Led led : {Led::Signal, Led::Lock}) {
        const QString caption =
            led == Led::Signal ? QStringLiteral("Signal") : QStringLiteral("Lock");
        auto* picture = new QLabel(frame);
        picture->setFixedSize(kLedSize, kLedSize);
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

    auto* contents = new QGroupBox(QStringLiteral("Selected Contents"), frame);
    auto* contentsBox = Compact(new QVBoxLayout(contents));
    auto* heads = new QHBoxLayout;
    auto* mpeHead = new QLabel(QStringLiteral("MPE"), contents);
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
    auto* strengthGroup = new QGroupBox(QStringLiteral("Strength"), frame);
    auto* strengthBox = Compact(new QHBoxLayout(strengthGroup));
    strength_ = new QProgressBar(strengthGroup);
    strength_->setRange(0, kStrengthMaximum);
    strength_->setValue(0);
    strength_->setTextVisible(false);
    strength_->setAccessibleName(QStringLiteral("Strength"));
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
    bottom->addWidget(historyButton_, 0, Qt::AlignBottom);
    bottom->addWidget(pageButton_, 0, Qt::AlignBottom);
    column->addLayout(bottom);
    return column;
}

void StatusPanel::AddValueRow(QGridLayout* grid, int row, Field which, const char* caption,
                              int valueWidth) {
    QWidget* group = grid->parentWidget();
    const QString captionText = QString::fromLatin1(caption);
    auto* label = new QLabel(captionText, group);
    auto* value = new ValueField(captionText, group);
    value->setFixedWidth(valueWidth);
    label->setBuddy(value);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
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
    indicatorLabels_[static_cast<std::size_t>(which)] = label;
}

void StatusPanel::Refresh() {
    const bool current = status_.IsCurrent();
    const StatusPacket& packet = status_.packet();

    const RepaintInputs inputs{
        current, packet.lnbFlags(),
        static_cast<std::uint8_t>(packet.netFlags() & (kNetIgmpFilter | 0x01)),
        static_cast<std::uint8_t>(packet.lockFlags() & kLockLnbFault)};
    if (inputs != painted_) {
        // Only then: a steady status must not make the panel flicker at every tick.
        painted_ = inputs;
        ++repaintRequests_;
        DescribeIndicators();
        update();
    }

    if (current) {
        ShowCurrent(packet);
    } else {
        ShowNotCurrent();
    }
}

void StatusPanel::ShowCurrent(const StatusPacket& packet) {
    const std::optional<Ipv4Address> selected =
        selectedAddress_ ? selectedAddress_() : std::nullopt;
    SetField(Field::ReceiverIp, selected ? Text(FormatIpv4(*selected)) : QString());
    SetField(Field::StatusDestIp, Text(FormatIpv4(packet.statusDestIp())));
    SetField(Field::DvbMac, Text(FormatMac(packet.dvbMac())));
    SetField(Field::DefaultGateway, Text(FormatIpv4(packet.defaultGateway())));
    SetField(Field::SubnetMask, Text(FormatIpv4(packet.subnetMask())));
    // Greyed while no status came in; with one, the indicator beside it tells the setting.
    SetLabelsEnabled({IndicatorLabel::IgmpFilter}, true);

    // Without a valid RF report these keep what they showed.
    if (packet.rfReportHigh() == kRfReportValid) {
        ShowRfReport(packet);
    }

    UpdatePidList(packet);

    if (status_.newStatus() && page_) {
        page_->AddCounters(packet);
    }
    status_.ClearNewStatus();
}

void StatusPanel::ShowRfReport(const StatusPacket& packet) {
    const std::uint8_t lock = packet.lockFlags();
    SetLed(Led::Signal, (lock & kLockSignal) != 0 ? LedColour::Green : LedColour::Red);
    SetLed(Led::Lock, (lock & kLockLocked) != 0 ? LedColour::Green : LedColour::Red);
    SetLabelsEnabled({IndicatorLabel::LnbFault}, (lock & kLockLnbFault) != 0);
    SetField(Field::SymbolRate, Text(FormatSymbolRate(packet.symbolRate())));
    SetField(Field::Frequency, Text(FormatFrequency(packet.frequency())));
    SetField(Field::CodeRate, QString::fromLatin1(CodeRateText(packet.codeRate())));
    SetField(Field::Ber, Text(FormatBer(packet.viterbiBer())));
    SetField(Field::Uncorrectable,
             QString::number(static_cast<std::int32_t>(status_.uncorrectableTotal())));
    SetLabelsEnabled({IndicatorLabel::Horizontal, IndicatorLabel::Vertical, IndicatorLabel::High,
                      IndicatorLabel::Low, IndicatorLabel::LnbPower},
                     (packet.lnbFlags() & kLnbPowerOn) != 0);
    strength_->setValue(std::clamp(StrengthBarPosition(packet.signalLevel()), 0, kStrengthMaximum));
}

void StatusPanel::UpdatePidList(const StatusPacket& packet) {
    bool changed = false;
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        changed = changed || packet.pidSlot(i) != shownSlots_[i];
    }
    if (!changed) {
        return;
    }
    pidList_->ResetContent();
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        const std::uint16_t slot = packet.pidSlot(i);
        shownSlots_[i] = slot;
        if (!IsEmptyPidSlot(slot)) {
            const int pid = PidOfSlot(slot);
            pidList_->AddItem(QString::asprintf("    %d (0x%04X)", pid, pid), kPidIconCheck);
        }
    }
}

void StatusPanel::ShowNotCurrent() {
    if (blink_ % 8 < 4) {
        SetField(Field::ReceiverIp, kNotReceiving);
        SetField(Field::SubnetMask, kNotReceiving);
        SetField(Field::DefaultGateway, kStatusEllipsis);
        SetField(Field::StatusDestIp, kStatusEllipsis);
    } else {
        for (const Field field : {Field::ReceiverIp, Field::SubnetMask, Field::DefaultGateway,
                                  Field::StatusDestIp, Field::DvbMac}) {
            SetField(field, QString());
        }
    }
    SetLed(Led::Signal, LedColour::Grey);
    SetLed(Led::Lock, LedColour::Grey);
    for (const Field field :
         {Field::SymbolRate, Field::Frequency, Field::CodeRate, Field::Ber, Field::Uncorrectable}) {
        SetField(field, QString());
    }
    SetLabelsEnabled({IndicatorLabel::Horizontal, IndicatorLabel::Vertical, IndicatorLabel::High,
                      IndicatorLabel::Low, IndicatorLabel::LnbPower, IndicatorLabel::LnbFault,
                      IndicatorLabel::IgmpFilter},
                     false);
    if (pidList_->count() > 0) {
        pidList_->ResetContent();
    }
    strength_->setValue(0);
    shownSlots_.fill(0);
    if (page_) {
        page_->ClearTexts();
    }
    ++blink_;
}

void StatusPanel::SetField(Field which, const QString& text) {
    fields_[static_cast<std::size_t>(which)]->SetValue(text);
}

void StatusPanel::SetLed(Led which, LedColour colour) {
    const auto index = static_cast<std::size_t>(which);
    if (ledStates_[index] == colour) {
        return;
    }
    ledStates_[index] = colour;
    ledPictures_[index]->setPixmap(ledImages_[static_cast<std::size_t>(colour)]);
    ledPictures_[index]->setAccessibleDescription(QString::fromLatin1(DescriptionOf(colour)));
}

void StatusPanel::SetLabelsEnabled(std::initializer_list<IndicatorLabel> labels, bool enabled) {
    for (const IndicatorLabel label : labels) {
        indicatorLabel(label)->setEnabled(enabled);
    }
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
    const RepaintInputs& in = painted_;
    if (!in.current) {
        const bool boxed = which == IndicatorLabel::IgmpFilter ||
                           which == IndicatorLabel::LnbPower || which == IndicatorLabel::LnbFault;
        return boxed ? Indicator::Box : Indicator::Blank;
    }
    const bool power = (in.lnbFlags & kLnbPowerOn) != 0;
    const bool horizontal = (in.lnbFlags & kLnbHorizontal) != 0;
    const bool high = (in.lnbFlags & kLnbHighBand) != 0;
    const auto checkIf = [](bool on) { return on ? Indicator::Check : Indicator::Blank; };
    switch (which) {
        case IndicatorLabel::IgmpFilter:
            return (in.netFlags & kNetIgmpFilter) != 0 ? Indicator::Check : Indicator::Box;
        case IndicatorLabel::LnbFault:
            return (in.lockFlags & kLockLnbFault) != 0 ? Indicator::Fault : Indicator::Box;
        case IndicatorLabel::LnbPower:
            return power ? Indicator::Check : Indicator::Box;
        case IndicatorLabel::Horizontal:
            return checkIf(power && horizontal);
        case IndicatorLabel::Vertical:
            return checkIf(power && !horizontal);
        case IndicatorLabel::High:
            return checkIf(power && high);
        case IndicatorLabel::Low:
            return checkIf(power && !high);
    }
    return Indicator::Blank;
}

bool StatusPanel::labelEnabled(IndicatorLabel which) const {
    return indicatorLabel(which)->isEnabled();
}

QPoint StatusPanel::indicatorPosition(IndicatorLabel which) const {
    const QLabel* label = indicatorLabel(which);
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
    QDialog::paintEvent(event);
    QPainter painter(this);
    for (std::size_t i = 0; i < kIndicatorCount; ++i) {
        const auto which = static_cast<IndicatorLabel>(i);
        painter.drawPixmap(indicatorPosition(which),
                           indicatorImages_[static_cast<std::size_t>(indicatorState(which))]);
    }
}

void StatusPanel::ToggleStatisticsPage() {
    if (page_) {
        pageButton_->setText(QStringLiteral(">>"));
        page_.reset();
        return;
    }
    page_ = std::make_unique<StatisticsPage>(this);
    if (pageLayout_ != nullptr) {
        page_->setWindowFlags(Qt::Widget);
        pageLayout_->addWidget(page_.get(), 0, Qt::AlignBottom);
        page_->show();
    } else {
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
    page_->move(panel.right() + 1, panel.bottom() + 1 - page.height());
}

void StatusPanel::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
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
    if (event->type() == QEvent::PaletteChange && ledPictures_[0] != nullptr) {
        LoadImages();
        for (std::size_t i = 0; i < ledPictures_.size(); ++i) {
            ledPictures_[i]->setPixmap(ledImages_[static_cast<std::size_t>(ledStates_[i])]);
        }
        update();
    }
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
