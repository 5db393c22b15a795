/*
 * Turns parameter 1 into a request, the request into text and the outcome of printing it into an
 * exit code. answerInfoRequest() chains these steps, and an empty result tells main() to carry on.
 */
#include "common/program_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace talvo {

namespace {
constexpr std::string_view kSystemName = "talvo";
}  // namespace

std::string_view systemVersion() { return TALVO_VERSION; }

InfoRequest infoRequestOf(int argc, const char* const* argv) {
  // A null argv[1] must be caught here, because a string_view cannot be built from a null pointer.
  if (argc < 2 || argv[1] == nullptr) return InfoRequest::kNone;
  std::string_view parameter = argv[1];
  if (parameter == "--help" || parameter == "-h" || parameter == "/?") return InfoRequest::kUsage;
  if (parameter == "--version") return InfoRequest::kVersion;
  return InfoRequest::kNone;
}

std::string infoText(const ProgramInfo& program, InfoRequest request) {
  if (request == InfoRequest::kUsage) return std::string(program.usage);
  if (request == InfoRequest::kNone) return {};
  std::string line(program.name);
  if (program.name != kSystemName) line += " (" + std::string(kSystemName) + ")";
  return line + " " + std::string(systemVersion()) + "\n";
}

std::optional<int> answerInfoRequest(const ProgramInfo& program, int argc,
                                     const char* const* argv) {
  InfoRequest request = infoRequestOf(argc, argv);
  if (request == InfoRequest::kNone) return std::nullopt;
  std::string text = infoText(program, request);
  // Cleared so that a failure which sets no errno is reported as EIO and not as some earlier
  // error.
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // fflush() stands before the && so that it runs even after a short write; buffered text may meet
  // a full disk only here.
  written = std::fflush(stdout) == 0 && written;
  if (written) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n",
               std::string(program.name).c_str(), std::strerror(errno ? errno : EIO));
  return 1;
}

}  // namespace talvo
