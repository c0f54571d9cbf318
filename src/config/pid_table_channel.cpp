/*
 * Runs one exchange per call with the receiver's PID table port: download replaces table with the
 * parsed reply, and upload sends table and checks that the reply equals it.
 */
#include "config/pid_table_channel.h"

#include <algorithm>

#include "config/command_channel.h"

namespace q58 {

bool PidTableChannel::download() {
    const PidTableRequest request = BuildPidTableRequest();
    PidTableImage reply{};
    const auto length = detail::ExchangeDatagram(host, port, request, reply, wait);
    // A reply whose length differs from the table image counts as a failure, and table keeps its
    // content.
    if (!length || *length != reply.size()) {
        return false;
    }
    const auto parsed = ParsePidTableImage(reply);
    if (!parsed) {
        return false;
    }
    table = *parsed;
    return true;
}

bool PidTableChannel::upload() {
    const PidTableImage image = BuildPidTableImage(table);
    // The table keeps the upload code it was sent with.
    table.header = {image[0], image[1]};
    PidTableImage echo{};
    const auto length = detail::ExchangeDatagram(host, port, image, echo, wait);
    return length && *length == echo.size() && echo == image;
}

}  // namespace q58
