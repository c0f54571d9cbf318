// A receiver's PID table reply: any datagram on the table port reaches the parser.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/command_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = q58::ParsePidTableImage(std::span(data, size));
    if (!table) {
        return 0;
    }
    for (const q58::PidEntry& entry : table->entries) {
        if (!entry.used() && entry.pidWord != q58::kPidWordEmpty) {
            std::abort();  // the verification compares whole words of empty entries
        }
    }
    // What the console uploads from a downloaded table must read back as the same entries.
    const q58::PidTableImage upload = q58::BuildPidTableImage(*table);
    const auto reread = q58::ParsePidTableImage(upload);
    if (!reread || reread->entries != table->entries || upload[0] != 0x00 || upload[1] != 0x02) {
        std::abort();
    }
    return 0;
}
