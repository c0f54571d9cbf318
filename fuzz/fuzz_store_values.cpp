// The store is a file other programs write: any file content, and any data in any value, reaches
// the readers that fill the DVB MAC dialog.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "config/dvb_mac_configuration.h"
#include "platform/kv_store.h"

namespace {

constexpr q58::Ipv4Address kReceiver{192, 168, 1, 20};

void CheckForm(const q58::DvbMacForm& form) {
    if (form.currentMac.size() > q58::kDvbMacReadBufferSize ||
        form.currentMac != form.staticMac && !form.currentMac.empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    // The bytes as a whole store file.
    if (const auto image = q58::KvStore::OpenImage(bytes)) {
        CheckForm(q58::ReadDvbMacForm(*image, kReceiver));
        static_cast<void>(image->List(q58::kDvbMacKeyPath));
    }

    // The bytes as the data of every value, of both types.
    auto store = q58::KvStore::Open(":memory:", q58::KvStore::Access::Write);
    if (!store || !store->CreateKey(q58::kDvbMacKeyPath)) {
        std::abort();
    }
    const std::vector<std::uint8_t> value(bytes.begin(), bytes.end());
    const q58::KvType type = size % 2 == 0 ? q58::KvType::String : q58::KvType::Binary;
    for (const char* name : {q58::kDvbMacModeName, q58::kCurrentDvbMacName,
                             q58::kSatelliteHubIpName, q58::kUpdatingName}) {
        if (!store->Write(q58::kDvbMacKeyPath, {name, type, value})) {
            std::abort();
        }
    }
    const q58::DvbMacForm form = q58::ReadDvbMacForm(*store, kReceiver);
    CheckForm(form);
    // Data that does not fit the reader's buffer counts as missing.
    if (size > q58::kDvbMacReadBufferSize && form != q58::DefaultDvbMacForm(kReceiver)) {
        std::abort();
    }
    return 0;
}
