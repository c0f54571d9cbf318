/*
 * Runs programs inside a named network namespace through `ip netns exec`, as root or as the user
 * nobody, optionally with standard input closed, and drives them with QProcess. The
 * NamespaceProgram constructor starts the process. Callers then read output lines, close input and
 * call Finish to collect the exit code and both streams, and the destructor kills whatever still
 * runs. RunInNamespace is the one-shot form. InstalledPrograms copies programs into a temporary
 * directory and gives the helper its capability with setcap. The free functions read /proc for
 * capabilities, children and executables, and poll a condition until a limit.
 */
#include "neighbour/namespace_program.h"

#include <signal.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "q58bed/command_runner.h"

namespace q58::test {
namespace {

QStringList ToStrings(const std::vector<std::string>& words) {
    QStringList list;
    for (const std::string& word : words) {
        list << QString::fromStdString(word);
    }
    return list;
}

}  // namespace

std::string InstalledPrograms::Install(const std::vector<std::filesystem::path>& programs,
                                       bool helperCapability) {
    namespace fs = std::filesystem;
    std::error_code error;
    // 0755 lets the user nobody enter the directory and run the copies.
    fs::permissions(dir_.path(), fs::perms(0755), error);
    for (const fs::path& program : programs) {
        // Overwriting lets Install run twice on the same directory. The first failed copy stops
        // the install with its reason.
        fs::copy_file(program, dir_.path() / program.filename(),
                      fs::copy_options::overwrite_existing, error);
        if (error) {
            return "cannot copy " + program.string() + ": " + error.message();
        }
    }
    if (!helperCapability) {
        return {};
    }
    const bed::CommandResult set =
        bed::RunCommand({"setcap", "cap_net_admin+ep", (dir_.path() / "q58-neighbour").string()});
    // Output starting "cannot start" is taken to mean setcap could not be run at all, as opposed
    // to setcap refusing.
    if (set.output.starts_with("cannot start")) {
        return "setcap (Debian libcap2-bin) is needed to give the helper its capability";
    }
    if (!set.ok()) {
        return "setcap cannot give the helper its capability here: " + set.output;
    }
    return {};
}

std::filesystem::path InstalledPrograms::WritableByNobody(const std::string& name) const {
    const std::filesystem::path dir = dir_.path() / name;
    std::filesystem::create_directories(dir);
    // An empty path tells the caller that the ownership could not be given.
    if (::chown(dir.c_str(), kNobody, kNobody) != 0) {
        return {};
    }
    return dir;
}

NamespaceProgram::NamespaceProgram(const std::string& namespaceName, As as,
                                   std::vector<std::string> command, Input input) {
    std::vector<std::string> words = {"netns", "exec", namespaceName};
    if (as == As::Nobody) {
        // A change of user away from root clears every capability the process had; the bounding
        // set stays, so a file capability still takes effect in what it runs.
        const std::string nobody = std::to_string(kNobody);
        // setpriv changes the real and effective ids and drops supplementary groups before it runs
        // the command after "--".
        words.insert(words.end(),
                     {"setpriv", "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups", "--"});
    }
    if (input == Input::Closed) {
        // sh closes its standard input and execs the command with it still closed. The command's
        // first word becomes $0, so `sh -c ... helper hold br0 ...` runs `helper hold br0 ...`
        // with no descriptor 0.
        words.insert(words.end(), {"sh", "-c", "exec \"$0\" \"$@\" <&-"});
    }
    words.insert(words.end(), command.begin(), command.end());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets a Qt program under test start without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(environment);
    process_.start("ip", ToStrings(words));
    // Stays false when the process did not start within five seconds.
    started_ = process_.waitForStarted(5000);
}

NamespaceProgram::~NamespaceProgram() {
    // A test that stops early leaves no child running.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

pid_t NamespaceProgram::pid() const {
    return static_cast<pid_t>(process_.processId());
}

std::optional<std::string> NamespaceProgram::ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // waitForReadyRead can return with only part of a line, so the loop checks again for a whole
    // line until the deadline.
    while (!process_.canReadLine()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !process_.waitForReadyRead(static_cast<int>(left.count()))) {
            break;
        }
    }
    if (!process_.canReadLine()) {
        return std::nullopt;
    }
    // trimmed drops the line end and any surrounding whitespace.
    return process_.readLine().trimmed().toStdString();
}

void NamespaceProgram::CloseInput() {
    process_.closeWriteChannel();
}

ProgramResult NamespaceProgram::Finish(std::chrono::milliseconds limit) {
    ProgramResult result;
    // A process still running at the limit gives the default result: exit code -1 and no output,
    // with the process left to the destructor.
    if (process_.state() != QProcess::NotRunning &&
        !process_.waitForFinished(static_cast<int>(limit.count()))) {
        return result;
    }
    // A crash keeps exit code -1 but still collects whatever output there was.
    if (process_.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process_.exitCode();
    }
    result.out = process_.readAllStandardOutput().toStdString();
    result.err = process_.readAllStandardError().toStdString();
    return result;
}

ProgramResult RunInNamespace(const std::string& namespaceName, As as,
                             std::vector<std::string> command, Input input) {
    NamespaceProgram program(namespaceName, as, std::move(command), input);
    program.CloseInput();
    return program.Finish();
}

std::vector<std::string> CapabilitySets(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::vector<std::string> sets;
    std::string line;
    while (std::getline(status, line)) {
        // One entry per matching line, in the file's order; a process that is gone gives an empty
        // list.
        for (const char* name : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
            if (line.starts_with(name)) {
                std::istringstream fields(line);
                std::string key, value;
                fields >> key >> value;
                sets.push_back(key + " " + value);
            }
        }
    }
    return sets;
}

std::vector<std::string> NoCapabilities() {
    return {"CapInh: 0000000000000000", "CapPrm: 0000000000000000", "CapEff: 0000000000000000",
            "CapAmb: 0000000000000000"};
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    const std::string id = std::to_string(pid);
    // Lists the children of the main thread only; the list is empty when the file cannot be read.
    std::ifstream file("/proc/" + id + "/task/" + id + "/children");
    std::vector<pid_t> children;
    pid_t child = 0;
    while (file >> child) {
        children.push_back(child);
    }
    return children;
}

std::filesystem::path ExecutableOf(pid_t pid) {
    std::error_code error;
    // The error_code overload returns an empty path instead of throwing.
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A condition already true returns at once; otherwise it is checked every 5 ms until it holds
    // or the deadline passes.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace q58::test
