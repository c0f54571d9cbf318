/*
 * Reads and writes the DVB MAC settings as named values under one key of a key-value store at
 * storePath_. Load and ReadDvbMacForm start from the defaults and overwrite each field whose value
 * is present and readable, parsing the hub address text into four octets. Save checks a static MAC
 * first, then brackets its string writes between setting UPDATING busy and setting it done.
 * SaveAndReport adds the message box for the result. Each member call opens the store anew, and
 * nothing is kept between calls.
 */
#include "config/dvb_mac_configuration.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/kv_store.h"
#include "platform/prompts.h"

namespace q58 {

namespace {

constexpr std::size_t kHubTextExamined = 15;

std::optional<std::string> ReadText(const KvStore& store, const char* name) {
    const auto value = store.Query(kDvbMacKeyPath, name);
    if (!value) {
        return std::nullopt;
    }
    return KvTextFromBuffer(value->data, kDvbMacReadBufferSize);
}

// Four decimal numbers between dots; each read as far as it has digits. Nothing unless all four
// are there and fit an octet.
std::optional<Ipv4Address> ParseHubText(std::string_view text) {
    text = text.substr(0, kHubTextExamined);
    Ipv4Address address{};
    std::size_t start = 0;
    for (std::size_t octet = 0; octet < address.size(); ++octet) {
        // A part that ended without a dot set start past the end, so a text with fewer than four
        // parts fails here: "10.0.0" gives up on its fourth octet.
        if (start > text.size()) {
            return std::nullopt;
        }
        const std::size_t dot = text.find('.', start);
        const std::string part(
            text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        char* end = nullptr;
        // strtol stops at the first non-digit, so "12ab" reads as 12. An empty part, such as the
        // last of "10.0.0.", consumes nothing and is refused. An overflowing part returns LONG_MAX
        // and fails the 255 check.
        const long value = std::strtol(part.c_str(), &end, 10);
        if (end == part.c_str() || value < 0 || value > 255) {
            return std::nullopt;
        }
        address[octet] = static_cast<std::uint8_t>(value);
        start = dot == std::string_view::npos ? text.size() + 1 : dot + 1;
    }
    return address;
}

// size is passed on to KvStringData: the two address writes give kDvbMacAddressDataSize, and every
// other write leaves it 0.
bool WriteString(KvStore& store, const char* name, std::string_view text, std::size_t size = 0) {
    return store.Write(kDvbMacKeyPath, {name, KvType::String, KvStringData(text, size)});
}

bool WriteUpdating(KvStore& store, std::uint8_t state) {
    return store.Write(kDvbMacKeyPath, {kUpdatingName, KvType::Binary, {state}});
}

}  // namespace

const char* DvbMacModeText(DvbMacMode mode) {
    switch (mode) {
        case DvbMacMode::Static:
            return "static";
        case DvbMacMode::Dynamic:
            return "dynamic";
        // Factory, and any value outside the three, fall through to "factory".
        case DvbMacMode::Factory:
            break;
    }
    return "factory";
}

DvbMacMode DvbMacModeFromText(std::string_view text) {
    if (text == "static") {
        return DvbMacMode::Static;
    }
    if (text == "dynamic") {
        return DvbMacMode::Dynamic;
    }
    return DvbMacMode::Factory;
}

bool IsValidStaticMac(std::string_view text) {
    constexpr std::size_t kLength = 17;
    if (text.size() != kLength) {
        return false;
    }
    for (std::size_t i = 0; i < kLength; ++i) {
        const bool dash = i % 3 == 2;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (dash ? c != '-' : std::isxdigit(c) == 0) {
            return false;
        }
    }
    return true;
}

DvbMacForm DefaultDvbMacForm(const Ipv4Address& receiverAddress) {
    DvbMacForm form;
    form.hubAddress = receiverAddress;
    form.hubAddress[3] = 0;
    return form;
}

DvbMacForm ReadDvbMacForm(const KvStore& store, const Ipv4Address& receiverAddress) {
    DvbMacForm form = DefaultDvbMacForm(receiverAddress);
    if (const auto mode = ReadText(store, kDvbMacModeName)) {
        form.mode = DvbMacModeFromText(*mode);
    }
    if (const auto current = ReadText(store, kCurrentDvbMacName)) {
        form.currentMac = *current;
        // The current address also seeds the static field, so that field starts from the address
        // in use.
        form.staticMac = *current;
    }
    if (const auto hubText = ReadText(store, kSatelliteHubIpName)) {
        // A hub text that does not parse keeps the default a.b.c.0 rather than clearing the field.
        form.hubAddress = ParseHubText(*hubText).value_or(form.hubAddress);
    }
    return form;
}

DvbMacForm DvbMacConfiguration::Load() const {
    const auto store = KvStore::Open(storePath_, KvStore::Access::Read);
    return store ? ReadDvbMacForm(*store, receiverAddress_) : DefaultDvbMacForm(receiverAddress_);
}

std::string DvbMacConfiguration::ReadCurrentMac() const {
    const auto store = KvStore::Open(storePath_, KvStore::Access::Read);
    if (!store) {
        return {};
    }
    return ReadText(*store, kCurrentDvbMacName).value_or(std::string());
}

DvbMacSaveResult DvbMacConfiguration::Save(const DvbMacForm& form) const {
    // This is checked before the store is opened, so an invalid static MAC leaves the store
    // untouched.
    if (form.mode == DvbMacMode::Static && !IsValidStaticMac(form.staticMac)) {
        return DvbMacSaveResult::InvalidMac;
    }
    auto store = KvStore::Open(storePath_, KvStore::Access::Write);
    // Failing here returns before UPDATING is set, so nothing of the set is written.
    if (!store || !store->CreateKey("SOFTWARE")) {
        return DvbMacSaveResult::Failed;
    }
    bool saved = store->CreateKey(kDvbMacKeyPath);
    // Each write is the left operand, so it runs even when saved is already false. A failed
    // CreateKey of the key path is still counted in the result.
    saved = WriteUpdating(*store, kUpdatingBusy) && saved;
    saved = WriteString(*store, kDvbMacModeName, DvbMacModeText(form.mode)) && saved;
    saved = WriteString(*store, kFactoryMacName, FormatMac(receiverMac_)) && saved;
    // In dynamic and factory modes CURRENT_DVB_MAC is not written and keeps whatever the store
    // held.
    if (form.mode == DvbMacMode::Static) {
        saved = WriteString(*store, kCurrentDvbMacName, form.staticMac) && saved;
    }
    saved = WriteString(*store, kReceiverIpName, FormatIpv4(receiverAddress_),
                        kDvbMacAddressDataSize) &&
            saved;
    saved = WriteString(*store, kSatelliteHubIpName, FormatIpv4(form.hubAddress),
                        kDvbMacAddressDataSize) &&
            saved;
    // Once the store has opened, the done marker is attempted even after an earlier write failed.
    saved = WriteUpdating(*store, kUpdatingDone) && saved;
    return saved ? DvbMacSaveResult::Saved : DvbMacSaveResult::Failed;
}

DvbMacSaveResult DvbMacConfiguration::SaveAndReport(const DvbMacForm& form) const {
    const DvbMacSaveResult result = Save(form);
    switch (result) {
        case DvbMacSaveResult::Saved:
            ShowPrompt({kDvbMacSavedText, "DVB MAC Configuration", PromptIcon::Information,
                        PromptButtons::Ok});
            break;
        case DvbMacSaveResult::InvalidMac:
            ShowError(kInvalidMacText);
            break;
        case DvbMacSaveResult::Failed:
            ShowError(kDvbMacSaveErrorText);
            break;
    }
    return result;
}

}  // namespace q58
