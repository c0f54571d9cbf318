/*
 * Runs a program through posix_spawnp, with its stdout and stderr joined into one pipe and stdin
 * read from /dev/null. The parent reads that pipe until end of file or a steady-clock deadline,
 * kills the child if the deadline passed, and then reaps it so no zombie is left. CommandText only
 * formats an argument vector for messages.
 */
#include "q58bed/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>

extern char** environ;

namespace q58::bed {
namespace {

// A name with a slash is used as given. Otherwise the first executable copy in the sbin and bin
// directories wins, and a name found in none of them goes back unchanged so that posix_spawnp
// searches PATH.
std::string ResolveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    for (const char* directory : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::filesystem::path candidate = std::filesystem::path(directory) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return name;
}

}  // namespace

// Joins with single spaces and no quoting, so {"ip", "-V"} gives "ip -V".
std::string CommandText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += (text.empty() ? "" : " ") + argument;
    }
    return text;
}

CommandResult RunCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds limit) {
    CommandResult result;
    // An empty vector leaves exitCode at -1 and output empty.
    if (arguments.empty()) {
        return result;
    }
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of the child, and the dup2 actions give the child plain copies
    // on descriptors 1 and 2.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.output = "cannot make a pipe";
        return result;
    }
    const std::string program = ResolveProgram(arguments.front());
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // posix_spawnp takes char*; the strings stay owned by arguments, which outlives the call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's write end is closed on both paths, so read returns 0 once every writer in the
    // child side has closed it.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        result.output = "cannot start " + program;
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    std::array<char, 4096> buffer{};
    for (;;) {
        // The wait is recomputed on each pass so the total stays within the limit: with 10 s
        // allowed and 3 s gone, poll gets 7000 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd poller{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&poller, 1, static_cast<int>(left.count()));
        // An interrupted poll retries with the time still left.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A poll error other than EINTR ends the loop without counting as a timeout, while 0 means
        // the deadline passed.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t got = ::read(pipeFds[0], buffer.data(), buffer.size());
        // 0 is end of file and a negative value is a read error; either way reading stops.
        if (got <= 0) {
            break;
        }
        result.output.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    // The kill comes before waitpid so that waitpid cannot wait forever on a hung child.
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit gives a code; death by signal or timeout gives -1.
    result.exitCode = (!timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    if (timedOut) {
        result.output += "\n(killed after the time limit)";
    }
    return result;
}

}  // namespace q58::bed
