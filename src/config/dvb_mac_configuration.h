#pragma once

// How the DVB MAC address used with a receiver is chosen, recorded in the host's store for the
// program that applies it, and that program's current address read back. No window: the dialog
// holds the fields, this reads and writes the store.

#include <filesystem>
#include <string>
#include <string_view>

#include "formats/address_text.h"

namespace q58 {

inline constexpr const char* kDvbMacKeyPath = "SOFTWARE\\Tavik\\Q58";
inline constexpr const char* kDvbMacModeName = "DVB_MAC_MODE";
inline constexpr const char* kCurrentDvbMacName = "CURRENT_DVB_MAC";
inline constexpr const char* kFactoryMacName = "FACTORY_MAC";
inline constexpr const char* kReceiverIpName = "RECEIVER_IP";
inline constexpr const char* kSatelliteHubIpName = "SATELLITE_HUB_IP";
inline constexpr const char* kUpdatingName = "UPDATING";
// Values are read as into a buffer of this size: a longer one counts as missing.
inline constexpr std::size_t kDvbMacReadBufferSize = 18;
// Addresses are written as their text padded with NULs to this size.
inline constexpr std::size_t kDvbMacAddressDataSize = 16;
inline constexpr std::uint8_t kUpdatingBusy = 0xFF;
inline constexpr std::uint8_t kUpdatingDone = 0x00;

inline constexpr const char* kDvbMacSavedText = "DVB_MAC Configuration saved successfully";
inline constexpr const char* kDvbMacSaveErrorText = "Error saving DVB MAC Configuration";
inline constexpr const char* kInvalidMacText = "Invalid MAC address";

enum class DvbMacMode { Static, Dynamic, Factory };

// "static", "dynamic", "factory"
const char* DvbMacModeText(DvbMacMode mode);
// Exact, case and all: anything but "static" and "dynamic" is factory.
DvbMacMode DvbMacModeFromText(std::string_view text);

// Seventeen characters, "-" at 2, 5, 8, 11 and 14, a hexadecimal digit of either case elsewhere.
bool IsValidStaticMac(std::string_view text);

struct DvbMacForm {
    DvbMacMode mode = DvbMacMode::Static;
    std::string currentMac;  // "Current DVB MAC:"
    std::string staticMac;   // "Static DVB MAC:", as typed
    Ipv4Address hubAddress{};

    friend bool operator==(const DvbMacForm&, const DvbMacForm&) = default;
};

class KvStore;

// The form before anything is read: static mode, empty MAC texts, the hub at a.b.c.0 of the
// receiver's address.
DvbMacForm DefaultDvbMacForm(const Ipv4Address& receiverAddress);
// The form as a store describes it; each missing or unreadable value keeps its default.
DvbMacForm ReadDvbMacForm(const KvStore& store, const Ipv4Address& receiverAddress);

enum class DvbMacSaveResult { Saved, InvalidMac, Failed };

class DvbMacConfiguration {
public:
    DvbMacConfiguration(std::filesystem::path storePath, const Ipv4Address& receiverAddress,
                        const MacAddress& receiverMac)
        : storePath_(std::move(storePath)),
          receiverAddress_(receiverAddress),
          receiverMac_(receiverMac) {}

    // The form as the store describes it; a missing or unreadable store, or a missing value,
    // gives that field's default: static mode, empty MAC texts, the hub at a.b.c.0 of the
    // receiver's address.
    DvbMacForm Load() const;
    // The other program's current address; empty when it is not there.
    std::string ReadCurrentMac() const;
    // UPDATING 0xFF first and 0x00 last, each value its own committed write, so the other
    // program never takes a half-written set. Every write is tried even after one failed.
    DvbMacSaveResult Save(const DvbMacForm& form) const;
    // Save, then the one message box that tells the outcome.
    DvbMacSaveResult SaveAndReport(const DvbMacForm& form) const;

    const std::filesystem::path& storePath() const { return storePath_; }
    const Ipv4Address& receiverAddress() const { return receiverAddress_; }
    const MacAddress& receiverMac() const { return receiverMac_; }

private:
    std::filesystem::path storePath_;
    Ipv4Address receiverAddress_;
    MacAddress receiverMac_;
};

}  // namespace q58
