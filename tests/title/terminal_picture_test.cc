// How the title reaches the terminal: the answers to the terminal queries sorted from typed
// keys, the choice of picture, the 4:3 area, and in a real pseudo-terminal with a fake
// terminal at the other end: a sixel image for a terminal that says it shows sixel, symbols
// for one that does not or does not answer, and keys typed meanwhile kept for the program.
#include "platform/graphics/terminal_picture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/graphics/braille_rendering.h"
#include "platform/graphics/image_encoder.h"
#include "platform/graphics/picture_format_choice.h"
#include "platform/graphics/terminal_query.h"
#include "tests/support/fake_clock.h"

namespace talvo {
namespace {

struct InputCase {
  const char* name;
  std::string input;
  bool answered, sixel, kitty;
  std::string typed;
};

void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class TerminalInputSorting : public ::testing::TestWithParam<InputCase> {};

TEST_P(TerminalInputSorting, SeparatesAnswersFromTypedKeys) {
  TerminalAnswers answers = sortTerminalInput(GetParam().input);
  EXPECT_EQ(answers.answered, GetParam().answered);
  EXPECT_EQ(answers.sixel, GetParam().sixel);
  EXPECT_EQ(answers.kitty, GetParam().kitty);
  EXPECT_EQ(answers.typed, GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TerminalInputSorting,
    ::testing::Values(
        InputCase{"Nothing", "", false, false, false, ""},
        InputCase{"Vt340WithSixel", "\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, false, ""},
        InputCase{"XtermWithoutSixel", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, false,
                  ""},
        InputCase{"FortyIsNotFour", "\x1b[?62;40;14c", true, false, false, ""},
        InputCase{"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false, true, ""},
        InputCase{"KittyRefused", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62;4c", true, true, false,
                  ""},
        InputCase{"KeysAroundTheAnswer", "ab\x1b[?62;4cq\r", true, true, false, "abq\r"},
        InputCase{"AnArrowKeyIsNoAnswer", "\x1b[A\x1b[?1;2c", true, false, false, "\x1b[A"},
        InputCase{"CutOffAnswerIsKept", "x\x1b[?62;", false, false, false, "x\x1b[?62;"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PictureFormatChoice, TheEnvironmentSettlesItOrLeavesItToTheTerminal) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env environment;
    std::optional<PictureFormat> format;
  };
  for (const Case& c : {
           Case{{{"TERM", "xterm-256color"}}, std::nullopt},
           Case{{{"TERM", "xterm"}, {"TALVO_TITLE", "sixel"}}, PictureFormat::kSixel},
           Case{{{"TERM", "tmux-256color"}, {"TALVO_TITLE", "kitty"}}, PictureFormat::kKitty},
           Case{{{"TERM", "xterm"}, {"TALVO_TITLE", "iterm2"}}, PictureFormat::kIterm2},
           Case{{{"TERM", "xterm"}, {"TALVO_TITLE", "symbols"}}, PictureFormat::kSymbols},
           Case{{{"TERM", "xterm"}, {"TALVO_TITLE", "bogus"}}, std::nullopt},
           Case{{{"TERM", "tmux-256color"}}, PictureFormat::kSymbols},
           Case{{{"TERM", "screen"}}, PictureFormat::kSymbols},
           Case{{{"TERM", "xterm"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, PictureFormat::kSymbols},
           Case{{{"TERM", "linux"}}, PictureFormat::kSymbols},
           Case{{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}},
                PictureFormat::kIterm2},
       }) {
    EXPECT_EQ(pictureFormatFromEnvironment(c.environment), c.format)
        << c.environment.at("TERM") << " " << c.environment.size();
  }
  EXPECT_EQ(pictureFormatFromAnswers({true, true, true, ""}), PictureFormat::kKitty);
  EXPECT_EQ(pictureFormatFromAnswers({true, true, false, ""}), PictureFormat::kSixel);
  EXPECT_EQ(pictureFormatFromAnswers({true, false, false, ""}), PictureFormat::kSymbols);
  EXPECT_EQ(pictureFormatFromAnswers({}), PictureFormat::kSymbols);
}

TEST(PictureArea, IsTheLargestCentredFourByThreeTheTerminalShows) {
  struct Case {
    int columns, rows, cellWidth, cellHeight;
    PictureFormat format;
    PictureArea area;
  };
  for (const Case& c : {
           // 80 x 25 of unknown cells, taken as 1 x 2: 66 columns by 25 lines.
           Case{80, 25, 0, 0, PictureFormat::kSymbols, {8, 1, 66, 25, 1, 2}},
           // A tall terminal: the full width, centred down.
           Case{40, 50, 0, 0, PictureFormat::kSymbols, {1, 18, 40, 15, 1, 2}},
           // Images keep off the last line: 29 lines of 20 pixels, 773 pixels wide.
           Case{100, 30, 10, 20, PictureFormat::kSixel, {12, 1, 77, 29, 10, 20}},
           // A terminal that tells no pixels: an image takes cells of 10 x 20.
           Case{80, 24, 0, 0, PictureFormat::kKitty, {10, 1, 61, 23, 10, 20}},
       }) {
    EXPECT_EQ(pictureAreaFor(c.columns, c.rows, c.cellWidth, c.cellHeight, c.format), c.area)
        << c.columns << "x" << c.rows;
  }
}

TEST(TerminalPicture, SixelIsOneDeviceControlStringAtTheAreasCorner) {
  Framebuffer framebuffer(640, 200);
  framebuffer.drawLine(10, 10, 600, 150, 2);
  std::string out =
      terminalPicture(framebuffer, {16, 1}, PictureFormat::kSixel, {5, 2, 40, 15, 10, 20});
  EXPECT_EQ(out.rfind("\x1b[2;5H\x1bP", 0), 0u) << out.substr(0, 20);
  std::size_t q = out.find('q');
  ASSERT_NE(q, std::string::npos);
  EXPECT_LT(q, 20u);
  EXPECT_NE(out.find("\x1b\\"), std::string::npos);
}

// libchafa is loaded when an image is first drawn; a library that is missing, or that lacks
// any of the calls, leaves the title to symbols rather than to a call through nothing.
TEST(ImageEncoder, LoadsOnlyALibraryThatHasEveryCall) {
  EXPECT_TRUE(loadImageEncoder(kImageEncoderLibrary).has_value());
  EXPECT_FALSE(loadImageEncoder("libtalvo-no-such-library.so.0").has_value());
  EXPECT_FALSE(loadImageEncoder("libm.so.6").has_value());
  EXPECT_TRUE(canBeDrawn(PictureFormat::kSixel));
}

TEST(TerminalPicture, MonochromeSymbolsAreBrailleDotsLitByAnyPixelUnderThem) {
  Framebuffer framebuffer(720, 348);
  framebuffer.setPixel(719, 347, 1);  // the last pixel: the lower right dot of the last cell
  std::string out =
      terminalPicture(framebuffer, {2, 0}, PictureFormat::kSymbols, {3, 2, 10, 5, 1, 2});
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2;3H", 0), 0u);
  EXPECT_NE(out.find("\x1b[6;3H         \u2880\x1b[0m"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[3"), out.find("\x1b[3;3H"));  // no colours: the terminal's own
  EXPECT_EQ(brailleCharacter(0xFF), "\u28FF");
  EXPECT_EQ(brailleCharacter(0), " ");
}

// How the probe runs. The terminal's answer must come within the 300 ms the probe waits for
// it, and what a test does while the word is shown (a resize, a key, a late answer) must
// arrive within the word's 600 ms: where that matters, however slowly a loaded machine runs
// the test, the probe's clock runs four times slower (where libfaketime is installed), or
// the word stays for three seconds.
struct Probe {
  const char* term = "xterm-256color";
  const char* hold = "600";    // milliseconds the word is shown
  std::string clockRate = {};  // real time when empty
};
constexpr const char* kLongHold = "3000";
constexpr const char* kSlowClock = "x0.25";

// The probe program in a pseudo-terminal; the test is the terminal.
class FakeTerminal {
 public:
  explicit FakeTerminal(const Probe& probe = {}) {
    if (!probe.clockRate.empty()) clock_ = std::make_unique<testing::FakeClock>(probe.clockRate);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    // Held open here too, so the output is still read after the program has ended.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    int slave = slave_;
    winsize size{30, 100, 1000, 600};
    ::ioctl(slave, TIOCSWINSZ, &size);
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      for (int fd : {0, 1, 2}) ::dup2(slave, fd);
      ::setenv("TERM", probe.term, 1);
      for (const char* name : {"TALVO_TITLE", "TMUX", "TERM_PROGRAM", "NO_COLOR", "COLORTERM"})
        ::unsetenv(name);
      if (clock_)
        for (const auto& [name, value] : clock_->environment())
          ::setenv(name.c_str(), value.c_str(), 1);
      ::execl(TITLE_PROBE, TITLE_PROBE, probe.hold, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~FakeTerminal() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }

  // Reads until the output holds text (from offset from on), at most the limit; false when
  // it did not come.
  bool readUntil(const std::string& text, std::chrono::milliseconds limit, std::size_t from = 0) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (output.find(text, from) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[8192];
      ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got <= 0) return false;
      output.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  }
  void resize(unsigned short columns, unsigned short rows) {
    winsize size{rows, columns, 0, 0};
    ::ioctl(slave_, TIOCSWINSZ, &size);  // the program gets SIGWINCH
  }
  void continueProgram() { ::kill(child_, SIGCONT); }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The output after the first appearance of text.
  std::string after(const std::string& text) const {
    std::size_t at = output.find(text);
    return at == std::string::npos ? std::string() : output.substr(at + text.size());
  }

  std::string output;

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  std::unique_ptr<testing::FakeClock> clock_;  // removed once the probe has ended
};

// Only reached when the awaited output does not come; generous, for a loaded machine and a
// sanitizer build.
constexpr auto kLimit = std::chrono::seconds(30);

bool hasQuadrants(const std::string& text) {
  for (const char* block : {"▄", "▀", "█", "▌", "▐", "▖", "▗", "▘", "▝"}) {
    if (text.find(block) != std::string::npos) return true;
  }
  return false;
}

TEST(TitleOnATerminal, ThatShowsSixelGetsASixelImageAndTheTextScreenAfterIt) {
  FakeTerminal terminal({.clockRate = kSlowClock});
  ASSERT_TRUE(terminal.readUntil("\x1b[c", kLimit)) << terminal.output;
  terminal.type("\x1b[?63;1;2;4;6;9;15;22c");
  ASSERT_TRUE(terminal.readUntil("\x1b[?1049l", kLimit));
  std::string title = terminal.after("\x1b[c");
  std::size_t image = title.find("\x1bP");
  ASSERT_NE(image, std::string::npos) << "no sixel image";
  EXPECT_NE(title.find('q', image), std::string::npos);
  EXPECT_FALSE(hasQuadrants(title));
  terminal.type("q");
  ASSERT_TRUE(terminal.readUntil("KEYS,END", kLimit));
}

TEST(TitleOnATerminal, ThatAnswersWithoutSixelOrNotAtAllGetsSymbolsInTime) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answers without sixel" : "does not answer");
    // Unanswered, the wait is measured in real time.
    FakeTerminal terminal({.clockRate = answers ? kSlowClock : ""});
    ASSERT_TRUE(terminal.readUntil("\x1b[c", kLimit));
    auto asked = std::chrono::steady_clock::now();
    if (answers) terminal.type("\x1b[?64;1;2;6;22c");
    ASSERT_TRUE(terminal.readUntil("▌", kLimit));
    auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(waited, std::chrono::milliseconds(answers ? 200 : kTerminalQueryMilliseconds + 300));
    EXPECT_EQ(terminal.after("\x1b[c").find("\x1bP"), std::string::npos);
    terminal.type("q");
    ASSERT_TRUE(terminal.readUntil("KEYS,END", kLimit));
  }
}

TEST(TitleOnATerminal, KeysTypedWhileTheTerminalIsAskedReachTheProgram) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answered" : "unanswered");
    FakeTerminal terminal({.clockRate = answers ? kSlowClock : ""});
    ASSERT_TRUE(terminal.readUntil("\x1b[c", kLimit));
    terminal.type("ab\x1b[A");  // keys, an arrow among them, before the answer
    if (answers) terminal.type("\x1b[?62;4c");
    ASSERT_TRUE(terminal.readUntil("\x1b[?1049l", kLimit));
    terminal.type("cq");
    ASSERT_TRUE(terminal.readUntil(",END", kLimit)) << terminal.after("\x1b[?1049l");
    EXPECT_NE(terminal.output.find("KEYS,97,98,257,99,END"), std::string::npos)
        << terminal.after("\x1b[?1049l");
  }
}

TEST(TitleOnATerminal, AnAnswerThatComesTooLateIsNoKey) {
  FakeTerminal terminal({.hold = kLongHold});
  ASSERT_TRUE(terminal.readUntil("\x1b[c", kLimit));
  ASSERT_TRUE(terminal.readUntil("▌", kLimit));  // symbols after the wait
  terminal.type("\x1b[?62;4c");
  ASSERT_TRUE(terminal.readUntil("\x1b[?1049l", kLimit));
  terminal.type("q");
  ASSERT_TRUE(terminal.readUntil(",END", kLimit));
  EXPECT_NE(terminal.output.find("KEYS,END"), std::string::npos) << terminal.after("\x1b[?1049l");
}

TEST(TitleOnATerminal, KeysTypedDuringTheTitleAreNotEchoedOverItButKept) {
  FakeTerminal terminal({.term = "tmux-256color", .hold = kLongHold});
  ASSERT_TRUE(terminal.readUntil("▌", kLimit));
  std::size_t shown = terminal.output.size();
  terminal.type("z");
  ASSERT_TRUE(terminal.readUntil("\x1b[?1049l", kLimit));
  std::size_t left = terminal.output.find("\x1b[?1049l", shown);
  EXPECT_EQ(terminal.output.substr(shown, left - shown).find('z'), std::string::npos);
  terminal.type("q");
  ASSERT_TRUE(terminal.readUntil(",END", kLimit));
  EXPECT_NE(terminal.output.find("KEYS,122,END"), std::string::npos);
}

TEST(TitleOnATerminal, InTmuxIsNotAskedAndGetsSymbols) {
  FakeTerminal terminal({.term = "tmux-256color"});
  ASSERT_TRUE(terminal.readUntil("▌", kLimit));
  EXPECT_EQ(terminal.output.find("\x1b[c"), std::string::npos);
  terminal.type("q");
  ASSERT_TRUE(terminal.readUntil("KEYS,END", kLimit));
}

TEST(TitleOnATerminal, IsDrawnAnewAtTheNewSizeAndAfterAContinue) {
  FakeTerminal terminal({.term = "tmux-256color", .hold = kLongHold});
  ASSERT_TRUE(terminal.readUntil("▌", kLimit));
  // 40 x 50 cells of 1 x 2: 40 columns by 15 lines of 4:3, centred from line 18.
  terminal.resize(40, 50);
  ASSERT_TRUE(terminal.readUntil("\x1b[18;1H", kLimit)) << "not drawn at the new size";
  std::size_t redrawn = terminal.output.size();
  terminal.continueProgram();
  ASSERT_TRUE(terminal.readUntil("\x1b[?1049h", kLimit, redrawn))
      << "not entered and drawn anew after a continue";
  EXPECT_TRUE(hasQuadrants(terminal.output.substr(terminal.output.rfind("\x1b[?1049h"))));
  terminal.type("q");
  ASSERT_TRUE(terminal.readUntil("KEYS,END", kLimit));
}

}  // namespace
}  // namespace talvo
