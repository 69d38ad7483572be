/*
 * Runs a program as a child process with its three standard streams on pipes, and returns what it
 * printed and how it ended. The input is fed and both outputs are collected in one poll loop,
 * which lasts until both outputs reach their end or a wait times out. Only then is the child
 * reaped and its exit code read. Failures to start or to finish are reported to the running gtest
 * case.
 */
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

extern char** environ;

namespace programtest {

// Splits standard output only. A final newline adds no empty entry, but blank lines inside stay:
// "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> Result::lines() const {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

Result runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                  const std::vector<std::string>& env) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) ADD_FAILURE() << "pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // File actions run in the order added, so the originals close after the copies are made. A
    // child keeping in[1] would never see the end of its own input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once argStore is complete, because growing it could move the
    // strings.
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept out[1] or err[1] open, its reads would never reach the end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    Result result;
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << program;
        close(in[1]), close(out[0]), close(err[0]);
        return result;
    }
    // A child that exits without reading its input then makes write fail instead of killing the
    // test process.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int inFd = in[1];
    if (input.empty()) close(inFd), inFd = -1;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        // The 10000 ms limit each wait, not the whole run.
        if (poll(fds, inFd >= 0 ? 3 : 2, 10000) <= 0) {
            ADD_FAILURE() << "the program hung";
            kill(pid, SIGKILL);
            break;
        }
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report only POLLHUP, and the read returning 0 is what marks its
            // end.
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) close(inFd), inFd = -1;
        }
    }
    if (inFd >= 0) close(inFd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, including the SIGKILL above, gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace programtest
