/*
 * Holds a permanent neighbour entry for one IPv4 address on one interface and removes it again,
 * using an abstract Unix socket bound to a name made of the interface index and address as a lock
 * between holders. Hold checks the host and the request, takes the lock, reads the table, adds a
 * tagged entry and reads it back to confirm its MAC, permanence and tag; the returned
 * HeldNeighbour owns the route socket and the lock. Release, also run by the destructor, deletes
 * the entry only if it still carries the tag and requested MAC, giving up the lock last.
 * RemoveLeftovers deletes tagged entries whose lock nobody holds.
 */
#include "neighbour/held_neighbour.h"

#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "neighbour/neighbour_table.h"

namespace q58::neighbour {
namespace {

// Done maps to an ok Verdict; every result other than NoPermission, Exists included, becomes
// Failed with the kernel's error text.
Verdict FromTable(const TableAnswer& answer, const std::string& what) {
    switch (answer.result) {
        case TableResult::Done:
            return {};
        case TableResult::NoPermission:
            return {Status::NoCapability,
                    "no right to change the neighbour table (cap_net_admin) to " + what};
        default:
            return {Status::Failed, "the kernel refused to " + what + ": " + answer.error};
    }
}

Verdict NoNetlink() {
    return {Status::Failed, "cannot read the host's interfaces and neighbours over netlink"};
}

}  // namespace

std::variant<EntryClaim, Status> EntryClaim::Take(std::uint32_t interfaceIndex,
                                                  const Ipv4Address& address) {
    // The socket serves only as a lock: while its fd is open, binding the same name elsewhere
    // fails with EADDRINUSE, and closing it, even by process exit, frees the name.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Status::Failed;
    }
    // The name has at most 40 bytes (14 of prefix, up to 10 digits, a slash and up to 15 of
    // address text), well within sun_path.
    const std::string name =
        "q58-neighbour/" + std::to_string(interfaceIndex) + "/" + FormatIpv4(address);
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the name lives in the abstract namespace, not in the file system.
    std::memcpy(socketAddress.sun_path + 1, name.data(), name.size());
    // The length counts the leading zero and the name with no terminator, since abstract names are
    // matched by length.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EADDRINUSE ? Status::EntryBusy : Status::Failed;
    }
    return EntryClaim(fd);
}

EntryClaim::EntryClaim(EntryClaim&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

EntryClaim::~EntryClaim() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

HeldNeighbour::HeldNeighbour(std::unique_ptr<RouteSocket> socket, EntryClaim claim,
                             HoldRequest request, std::uint32_t interfaceIndex)
    : socket_(std::move(socket)),
      claim_(std::move(claim)),
      request_(std::move(request)),
      interfaceIndex_(interfaceIndex) {}

HeldNeighbour::HeldNeighbour(HeldNeighbour&& other) noexcept
    : socket_(std::move(other.socket_)),
      claim_(std::move(other.claim_)),
      request_(std::move(other.request_)),
      interfaceIndex_(other.interfaceIndex_) {
    // Emptying the source's claim makes its destructor's Release return at once, so only the new
    // object ever deletes the entry.
    other.claim_.reset();
}

HeldNeighbour::~HeldNeighbour() {
    Release();
}

std::variant<HeldNeighbour, Verdict> HeldNeighbour::Hold(const HoldRequest& request) {
    auto socket = std::make_unique<RouteSocket>();
    // Nothing is claimed or changed until the host has been read and the request passes
    // CheckRequest.
    const std::optional<HostState> host = ReadHostState(*socket, request.interface);
    if (!host) {
        return NoNetlink();
    }
    if (Verdict verdict = CheckRequest(request, *host); !verdict.ok()) {
        return verdict;
    }
    const std::uint32_t index = host->interface->index;
    const std::string where = FormatIpv4(request.address) + " on " + request.interface;
    auto claim = EntryClaim::Take(index, request.address);
    if (const Status* status = std::get_if<Status>(&claim)) {
        if (*status == Status::EntryBusy) {
            return Verdict{*status, "another holder keeps the entry for " + where};
        }
        return Verdict{*status, "cannot make the socket that claims " + where};
    }
    // Read only now that nobody else may add or remove an entry of ours for the address.
    const auto rows = ReadNeighbours(*socket);
    if (!rows) {
        return NoNetlink();
    }
    const std::optional<NeighbourRow> existing = FindNeighbour(*rows, index, request.address);
    if (existing) {
        if (Verdict verdict = CheckExisting(request, *existing); !verdict.ok()) {
            return verdict;
        }
    }
    // The kernel has no conditional replace: an entry that changes between the read above and
    // this add (two netlink requests apart) is replaced all the same.
    const TableAnswer added =
        AddTaggedEntry(*socket, index, request.address, request.mac, existing.has_value());
    if (added.result == TableResult::Exists) {
        return Verdict{Status::EntryExists,
                       where + " got an entry from someone else meanwhile; it stays"};
    }
    if (Verdict verdict = FromTable(added, "add " + where); !verdict.ok()) {
        return verdict;
    }
    HeldNeighbour held(std::move(socket), std::move(std::get<EntryClaim>(claim)), request, index);
    // Without the tag a leftover could not be told from anyone else's entry later: a kernel that
    // drops it (before Linux 5.0) does not get the entry at all.
    const auto after = ReadNeighbours(*held.socket_);
    const auto addedRow = after ? FindNeighbour(*after, index, request.address) : std::nullopt;
    if (!addedRow || addedRow->mac != request.mac || !IsPermanent(*addedRow)) {
        // Dropping the claim first keeps held's destructor from deleting an entry that is no
        // longer this one.
        held.claim_.reset();
        return Verdict{Status::EntryChanged, where + " was changed by someone else at once"};
    }
    if (!IsTagged(*addedRow)) {
        // The untagged entry is deleted here because Release would refuse it as not ours.
        DeleteEntry(*held.socket_, index, request.address);
        held.claim_.reset();
        return Verdict{Status::Failed, "this kernel keeps no protocol tag on neighbour entries"};
    }
    return held;
}

Verdict HeldNeighbour::Release() {
    if (!claim_) {
        return {};
    }
    // The claim goes last, so no other holder can take the address while this one still acts.
    const std::optional<EntryClaim> claim = std::move(claim_);
    claim_.reset();
    const std::string where = FormatIpv4(request_.address) + " on " + request_.interface;
    const auto rows = ReadNeighbours(*socket_);
    if (!rows) {
        return NoNetlink();
    }
    const std::optional<NeighbourRow> row = FindNeighbour(*rows, interfaceIndex_, request_.address);
    if (!row) {
        return {Status::EntryChanged, where + " was removed by someone else"};
    }
    // An untagged entry or a different MAC means someone else's entry now sits at the address, so
    // it is left alone.
    if (!IsTagged(*row) || row->mac != request_.mac) {
        return {Status::EntryChanged, where + " was changed by someone else; it stays"};
    }
    return FromTable(DeleteEntry(*socket_, interfaceIndex_, request_.address), "remove " + where);
}

std::string HeldNeighbour::Description() const {
    return FormatIpv4(request_.address) + " " + FormatMac(request_.mac) + " " + request_.interface;
}

bool HoldsNetAdmin() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // CAP_NET_ADMIN is 12, so this tests bit 12 of the first 32-bit word of the effective set.
    return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}

std::variant<std::vector<NeighbourRow>, Verdict> RemoveLeftovers() {
    RouteSocket socket;
    const auto rows = ReadNeighbours(socket);
    if (!rows) {
        return NoNetlink();
    }
    std::vector<NeighbourRow> removed;
    for (const NeighbourRow& row : *rows) {
        if (!IsTagged(row)) {
            continue;
        }
        // Held while the entry goes, so no holder can add one for the address in between.
        const auto claim = EntryClaim::Take(row.interfaceIndex, row.address);
        // A held claim means a live holder still owns this entry, so it is skipped.
        if (std::holds_alternative<Status>(claim)) {
            continue;
        }
        const TableAnswer answer = DeleteEntry(socket, row.interfaceIndex, row.address);
        // Missing permission would fail on every entry, so the sweep stops; other failures skip
        // the entry, and it is not listed as removed.
        if (answer.result == TableResult::NoPermission) {
            return FromTable(answer, "remove the leftover entry for " + FormatIpv4(row.address));
        }
        if (answer.result == TableResult::Done) {
            removed.push_back(row);
        }
    }
    return removed;
}

}  // namespace q58::neighbour
