// Which parameters ask for the usage or the version, and the texts that answer them.
#include "common/program_info.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace talvo {
namespace {

// One case: the words after the program name and the request they must give.
struct Parameters {
  std::vector<const char*> words;  // parameter 1 on
  InfoRequest request;
};

// The quotes make an empty parameter visible, as ''.
void PrintTo(const Parameters& c, std::ostream* out) {
  for (const char* word : c.words) *out << "'" << word << "' ";
}

class InfoRequestOf : public ::testing::TestWithParam<Parameters> {};

TEST_P(InfoRequestOf, LooksAtParameterOneExactly) {
  // Puts the program name at index 0, as main receives it, so the words of the case start at
  // parameter 1.
  std::vector<const char*> argv = {"talvo"};
  argv.insert(argv.end(), GetParam().words.begin(), GetParam().words.end());
  // The vector has no closing null pointer, so the count alone marks the end: without words it is
  // 1 and argv[1] must not be read.
  EXPECT_EQ(infoRequestOf(static_cast<int>(argv.size()), argv.data()), GetParam().request);
}

// The two orders of "--help" and "Q" tie a request to the first place, and "--version=1" shows
// that a matching beginning is not enough.
INSTANTIATE_TEST_SUITE_P(
    Parameters, InfoRequestOf,
    ::testing::Values(
        Parameters{{}, InfoRequest::kNone}, Parameters{{"--help"}, InfoRequest::kUsage},
        Parameters{{"-h"}, InfoRequest::kUsage}, Parameters{{"/?"}, InfoRequest::kUsage},
        Parameters{{"--version"}, InfoRequest::kVersion},
        Parameters{{"--help", "Q"}, InfoRequest::kUsage},
        // Quick mode and every near miss stay the program's own business.
        Parameters{{"Q", "--help"}, InfoRequest::kNone}, Parameters{{"/Q"}, InfoRequest::kNone},
        Parameters{{"--HELP"}, InfoRequest::kNone}, Parameters{{"-H"}, InfoRequest::kNone},
        Parameters{{"-help"}, InfoRequest::kNone}, Parameters{{"/h"}, InfoRequest::kNone},
        Parameters{{"-?"}, InfoRequest::kNone}, Parameters{{"--version=1"}, InfoRequest::kNone},
        Parameters{{"-v"}, InfoRequest::kNone}, Parameters{{""}, InfoRequest::kNone}));

TEST(InfoText, VersionNamesTheProgramAndTheSystem) {
  std::string version(systemVersion());
  EXPECT_EQ(version, TALVO_PROJECT_VERSION);
  EXPECT_EQ(infoText({"talvo", "usage\n"}, InfoRequest::kVersion), "talvo " + version + "\n");
  // A program not named like the system gets the system's name in brackets.
  EXPECT_EQ(infoText({"talvo-users", "usage\n"}, InfoRequest::kVersion),
            "talvo-users (talvo) " + version + "\n");
  // The usage comes back unchanged; its line end is part of the given text.
  EXPECT_EQ(infoText({"talvo-users", "usage\n"}, InfoRequest::kUsage), "usage\n");
}

}  // namespace
}  // namespace talvo
