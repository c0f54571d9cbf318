// DeviceList.cfg as found in the working directory: whatever is there is parsed at start-up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/device_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto file = q58::ParseDeviceListFile(bytes);
    if (!file) {
        return 0;
    }
    // The file is a raw image: writing back what was read gives the same 456 bytes.
    const auto image = q58::SerializeDeviceListFile(*file);
    if (!std::equal(image.begin(), image.end(), bytes.begin()) ||
        q58::ParseDeviceListFile(image) != file) {
        std::abort();
    }

    // The list operations must keep the table's invariants on whatever the file held.
    q58::DeviceList list = file->devices;
    const std::size_t extra = size > q58::kDeviceListFileSize ? size - q58::kDeviceListFileSize : 0;
    const std::uint8_t selector = extra > 0 ? data[q58::kDeviceListFileSize] : 0;
    list.Remove(selector % (q58::kMaxDevices + 2));
    const bool appended = list.Append({10, 0, 0, 1}, {0x02, 0x51, 0x58, 1, 2, 3}, 8309);
    if (list.count > q58::kMaxDevices || list.valid().size() != list.count ||
        (appended && !list.FindByMac({0x02, 0x51, 0x58, 1, 2, 3}))) {
        std::abort();
    }
    return 0;
}
