#include "platform/neighbour_entry.h"

#include <net/if.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <system_error>
#include <variant>

#include "neighbour/held_neighbour.h"

namespace q58 {
namespace {

// The helper answers after a few netlink round trips; this only bounds a helper that hangs.
constexpr int kHelperLimitMs = 2000;

QString HelperProgram() {
    return QString::fromStdString(NeighbourHelperPath().string());
}

// Closing its standard input is what tells the helper to remove the entry. A helper that does
// not end then gets SIGTERM, which ends the hold as well; it is never killed outright, which
// would leave the entry behind.
void EndHelper(QProcess& helper) {
    helper.closeWriteChannel();
    if (!helper.waitForFinished(kHelperLimitMs) && helper.state() != QProcess::NotRunning) {
        helper.terminate();
        helper.waitForFinished(kHelperLimitMs);
    }
}

}  // namespace

NeighbourEntry::NeighbourEntry() = default;

NeighbourEntry::NeighbourEntry(NeighbourEntry&& other) noexcept = default;

NeighbourEntry::~NeighbourEntry() {
    Remove();
}

std::optional<NeighbourEntry> NeighbourEntry::Add(std::uint32_t interfaceIndex,
                                                  const Ipv4Address& address,
                                                  const MacAddress& mac) {
    char name[IF_NAMESIZE] = {};
    if (::if_indextoname(interfaceIndex, name) == nullptr) {
        return std::nullopt;
    }
    NeighbourEntry entry;
    if (neighbour::HoldsNetAdmin()) {
        auto held = neighbour::HeldNeighbour::Hold({name, address, mac});
        auto* holding = std::get_if<neighbour::HeldNeighbour>(&held);
        if (holding == nullptr) {
            return std::nullopt;
        }
        entry.inProcess_ = std::make_unique<neighbour::HeldNeighbour>(std::move(*holding));
        return entry;
    }

    auto helper = std::make_unique<QProcess>();
    // Its refusals are for whoever reads the console's own error output.
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->start(HelperProgram(), {QStringLiteral("hold"), QString::fromLatin1(name),
                                    QString::fromStdString(FormatIpv4(address)),
                                    QString::fromStdString(FormatMac(mac))});
    const QDeadlineTimer deadline(kHelperLimitMs);
    if (!helper->waitForStarted(kHelperLimitMs)) {
        return std::nullopt;
    }
    while (!helper->canReadLine() && helper->waitForReadyRead(deadline.remainingTime())) {
    }
    const bool holding = helper->canReadLine() && helper->readLine().startsWith("holding ");
    if (!holding) {
        EndHelper(*helper);
        return std::nullopt;
    }
    entry.helper_ = std::move(helper);
    return entry;
}

void NeighbourEntry::Remove() {
    inProcess_.reset();
    if (helper_) {
        const std::unique_ptr<QProcess> helper = std::move(helper_);
        EndHelper(*helper);
        // A helper killed while it held the entry left it behind; it is provably a leftover now.
        if (helper->exitStatus() != QProcess::NormalExit) {
            RemoveLeftoverNeighbourEntries();
        }
    }
}

std::filesystem::path NeighbourHelperPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()) / "q58-neighbour";
}

bool NeighbourEntriesAvailable() {
    if (neighbour::HoldsNetAdmin()) {
        return true;
    }
    QProcess check;
    check.start(HelperProgram(), {QStringLiteral("check")});
    return check.waitForFinished(kHelperLimitMs) && check.exitStatus() == QProcess::NormalExit &&
           check.exitCode() == 0;
}

void RemoveLeftoverNeighbourEntries() {
    if (neighbour::HoldsNetAdmin()) {
        neighbour::RemoveLeftovers();
        return;
    }
    QProcess clean;
    clean.start(HelperProgram(), {QStringLiteral("clean")});
    if (clean.waitForStarted(kHelperLimitMs)) {
        clean.waitForFinished(kHelperLimitMs);
    }
}

}  // namespace q58
