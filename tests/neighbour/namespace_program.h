#pragma once

// Programs run inside a network namespace of the test's own, as root or as the user nobody with
// no capability of its own, and what the kernel says of their capabilities.

#include <sys/types.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace q58::test {

inline constexpr int kNobody = 65534;
inline constexpr std::chrono::seconds kProgramLimit{20};

// An administrator's installation of the programs under test: copies in a directory every user
// may read, the helper among them with cap_net_admin as its file capability.
class InstalledPrograms {
public:
    // Empty on success, else why not (for GTEST_SKIP). The helper gets its capability unless
    // told not to.
    std::string Install(const std::vector<std::filesystem::path>& programs,
                        bool helperCapability = true);
    std::filesystem::path operator/(const std::string& name) const { return dir_.path() / name; }
    // A directory of its own that nobody may write, for a program's data and locks.
    std::filesystem::path WritableByNobody(const std::string& name) const;

private:
    TempDir dir_;
};

struct ProgramResult {
    int exitCode = -1;  // -1: killed by a signal, or still running at the limit
    std::string out;
    std::string err;
};

enum class As { Root, Nobody };
enum class Input { Pipe, Closed };

class NamespaceProgram {
public:
    NamespaceProgram(const std::string& namespaceName, As as, std::vector<std::string> command,
                     Input input = Input::Pipe);
    ~NamespaceProgram();
    NamespaceProgram(const NamespaceProgram&) = delete;
    NamespaceProgram& operator=(const NamespaceProgram&) = delete;

    bool started() const { return started_; }
    // The program's own process: the namespace and user changes exec it in place.
    pid_t pid() const;
    // The next line of standard output, without its end; none when none came within the limit.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = kProgramLimit);
    void CloseInput();
    ProgramResult Finish(std::chrono::milliseconds limit = kProgramLimit);

private:
    QProcess process_;
    bool started_ = false;
};

// To its end, with standard input at its end from the start.
ProgramResult RunInNamespace(const std::string& namespaceName, As as,
                             std::vector<std::string> command, Input input = Input::Pipe);

// The CapInh, CapPrm, CapEff and CapAmb lines of /proc/PID/status, "Name: value" each.
std::vector<std::string> CapabilitySets(pid_t pid);
std::vector<std::string> NoCapabilities();
// The process's children, from /proc.
std::vector<pid_t> ChildrenOf(pid_t pid);
// Where /proc/PID/exe points, empty when the process is gone.
std::filesystem::path ExecutableOf(pid_t pid);

// Polls until the condition holds; false at the limit.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace q58::test
