// How vekimport ends other than in success: a Failure travels up to main, which prints its one line.
#pragma once

#include <string>
#include <system_error>

enum class Exit { kSuccess = 0, kFailed = 1, kBadUsage = 2, kCancelled = 3 };

struct Failure {
  Exit exit;
  std::string message;
};

inline Failure system_failure(const std::string& what, int error, Exit exit = Exit::kFailed) {
  return {exit, what + ": " + std::generic_category().message(error)};
}
