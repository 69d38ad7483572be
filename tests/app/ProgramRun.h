// Runs the built `vestrimo` program as a child process, feeding its standard
// input and collecting its output, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace programtest {

struct Result {
    int exitCode = -1;
    std::string out, err;
    // The standard output's lines.
    std::vector<std::string> lines() const;
};

// Runs `program` with `args`, feeding `input` on its standard input, with
// extra environment entries `env` ("NAME=value"). A run that writes nothing
// for 10 s is killed and fails the test.
Result runProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& input = {}, const std::vector<std::string>& env = {});

} // namespace programtest
