// The whole programs against their floors: for user files of 10,000, 100,000 and 1,000,000
// callers, times the real talvo and the floor of each measure (a command that reads and
// writes the same bytes and makes the same flushes to disk) in alternation, page cache
// warm, and prints the median of the pairs' ratios, talvo's peak memory and the bytes it
// sent to its output. Waits are sped up with faketime as in the end-to-end tests.
//
//   program_benchmark [--talvo PATH] [--scratch DIR] [--pairs N] [--only WORD] [RECORDS ...]
//   program_benchmark --generate DIR RECORDS   (only writes the GT directory, for profiling)
//
// Exit code 1 when a measure misses its target. A new measure is one more entry in
// measures() below.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gt_directory_generator.h"
#include "bench/timed_run.h"

namespace talvo::bench {

namespace {

namespace fs = std::filesystem;

constexpr double kMemoryTargetMiB = 16;
constexpr std::size_t kTargetRecords = 1'000'000;  // ratio targets hold from this size on
const char* const kFaketime = "/usr/bin/faketime";

// What every measure knows of its run.
struct Scene {
  std::string talvo;      // the binary under test
  std::string pristine;   // the generated directory, never touched
  std::string directory;  // where each run happens
  std::string reference;  // the first run's outputs, which the floor writes again
  std::size_t records = 0;
};

struct Measure {
  std::string name;
  Output output;
  double target;  // highest median ratio allowed at kTargetRecords and above
  std::function<void(const Scene&)> prepare;  // before each run, not timed
  std::function<std::vector<std::string>(const Scene&)> command;
  std::function<std::string(const Scene&)> floorScript;  // run by sh
  std::vector<std::string> referenceFiles;  // outputs the first run leaves for the floor
  int floorFlushes;                         // files and directories the floor flushes to disk
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void runShell(const std::string& script) {
  if (std::system(script.c_str()) != 0) throw std::runtime_error("failed: " + script);
}

const std::vector<std::string> kRunOutputs = {"TALVO.RPT", "EXTALVO.RPT", "TALVO.bbs",
                                              "TALVO.cbs", "USER.OLX",    "$$USER!.CTL"};

// The directory as a scheduled job finds it: the generated USER.CTL, no outputs, nothing
// left to write back, the user file in the page cache.
void freshDirectory(const Scene& s) {
  for (const std::string& name : kRunOutputs) fs::remove(fs::path(s.directory) / name);
  runShell("cp " + quoted(s.pristine + "/USER.CTL") + " " + quoted(s.directory) + " && sync");
}

std::vector<std::string> underFaketime(const Scene& s, std::vector<std::string> before) {
  before.insert(before.end(), {kFaketime, "-f", "+0 x1000", s.talvo});
  return before;
}

// The automatic run's bytes: the user file copied and flushed, the renames and the flush of
// the directory, the reports and bulletins, the console output.
std::string automaticFloor(const Scene& s) {
  const std::string ref = quoted(s.reference) + "/";
  return "cp USER.CTL '$$USER!.CTL' && sync '$$USER!.CTL' && mv USER.CTL USER.OLX && "
         "mv '$$USER!.CTL' USER.CTL && sync . && cp " +
         ref + "TALVO.RPT " + ref + "EXTALVO.RPT " + ref + "TALVO.bbs " + ref +
         "TALVO.cbs . && cat " + ref + "output";
}

Measure automaticRun(const std::string& name, Output output) {
  return {name,
          output,
          1.3,
          freshDirectory,
          [](const Scene& s) {
            return underFaketime(s, {"env", "TERM=xterm-256color"});
          },
          automaticFloor,
          {"TALVO.RPT", "EXTALVO.RPT", "TALVO.bbs", "TALVO.cbs"},
          2};
}

// Quick mode for the last caller: no wait to speed up, so no faketime.
Measure quickModeLastCaller() {
  return {"quick mode, the last caller",
          Output::kPipe,
          1.5,
          [](const Scene&) {},
          [](const Scene& s) {
            return std::vector<std::string>{"env", "GTPATH=.", s.talvo, "Q"};
          },
          [](const Scene&) { return std::string("exec cat USER.CTL >/dev/null"); },
          {},
          0};
}

std::vector<Measure> measures() {
  return {automaticRun("automatic run with bulletin, pipe", Output::kPipe),
          automaticRun("automatic run with bulletin, pty", Output::kTerminal),
          quickModeLastCaller()};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  double talvoSeconds = 0, floorSeconds = 0, ratio = 0;
  double peakMiB = 0;
  std::size_t outputBytes = 0, floorOutputBytes = 0;
  int talvoFlushes = -1;  // -1: not counted (no strace)
};

// The flushes to disk a run of talvo makes, counted by strace in a run of its own; -1
// without strace. The floor must make as many, or the ratio compares unlike work.
int countFlushes(const Measure& m, const Scene& s) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) return -1;
  const std::string counts = s.reference + "/flushes";
  std::vector<std::string> command = {"strace", "-f",   "-qq", "-c",
                                      "-o",     counts, "-e",  "trace=fsync,fdatasync,syncfs,sync"};
  for (const std::string& word : m.command(s)) command.push_back(word);
  m.prepare(s);
  runTimed(command, s.directory, m.output);
  std::ifstream in(counts);
  int flushes = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (w.size() >= 5 && w.back() != "total" && std::isdigit(static_cast<unsigned char>(w[3][0])))
      flushes += std::stoi(w[3]);
  }
  return flushes;
}

TimedRun timeTalvo(const Measure& m, const Scene& s, bool keepOutput = false) {
  m.prepare(s);
  TimedRun run = runTimed(m.command(s), s.directory, m.output, keepOutput);
  if (run.exitCode != 0) throw std::runtime_error(m.name + ": talvo ended with an error");
  return run;
}

TimedRun timeFloor(const Measure& m, const Scene& s) {
  m.prepare(s);
  TimedRun run = runTimed({"sh", "-c", m.floorScript(s)}, s.directory, m.output);
  if (run.exitCode != 0) throw std::runtime_error(m.name + ": the floor ended with an error");
  return run;
}

// A first run, not timed, leaves what the floor writes again.
void keepReference(const Measure& m, const Scene& s) {
  fs::remove_all(s.reference);
  fs::create_directories(s.reference);
  TimedRun first = timeTalvo(m, s, true);
  for (const std::string& name : m.referenceFiles)
    fs::copy_file(fs::path(s.directory) / name, fs::path(s.reference) / name);
  std::FILE* out = std::fopen((s.reference + "/output").c_str(), "wb");
  std::fwrite(first.output.data(), 1, first.output.size(), out);
  std::fclose(out);
}

// Pairs in alternation: talvo first in even pairs, the floor first in odd ones.
Figures measure(const Measure& m, const Scene& s, int pairs) {
  keepReference(m, s);
  std::vector<double> talvoTimes, floorTimes, ratios;
  Figures f;
  for (int pair = 0; pair < pairs; ++pair) {
    TimedRun talvo, floor;
    if (pair % 2 == 0) {
      talvo = timeTalvo(m, s);
      floor = timeFloor(m, s);
    } else {
      floor = timeFloor(m, s);
      talvo = timeTalvo(m, s);
    }
    talvoTimes.push_back(talvo.seconds);
    floorTimes.push_back(floor.seconds);
    ratios.push_back(talvo.seconds / floor.seconds);
    f.peakMiB = std::max(f.peakMiB, talvo.peakKilobytes / 1024.0);
    f.outputBytes = talvo.outputBytes;
    f.floorOutputBytes = floor.outputBytes;
  }
  f.talvoFlushes = countFlushes(m, s);
  f.talvoSeconds = median(talvoTimes);
  f.floorSeconds = median(floorTimes);
  f.ratio = median(ratios);
  return f;
}

struct Options {
  std::string talvo;
  std::string scratch;
  int pairs = 9;
  std::vector<std::size_t> sizes;
  std::string only;          // --only: the measures whose name holds this word
  std::string generateInto;  // --generate: write the directory of sizes[0] and stop
};

Options parse(int argc, char** argv) {
  Options o;
  o.talvo = (fs::path(argv[0]).parent_path() / "talvo").string();
  o.scratch = (fs::temp_directory_path() / "talvo-benchmark").string();
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--talvo" && i + 1 < argc) {
      o.talvo = argv[++i];
    } else if (word == "--scratch" && i + 1 < argc) {
      o.scratch = argv[++i];
    } else if (word == "--only" && i + 1 < argc) {
      o.only = argv[++i];
    } else if (word == "--generate" && i + 1 < argc) {
      o.generateInto = argv[++i];
    } else if (word == "--pairs" && i + 1 < argc) {
      o.pairs = std::max(1, std::atoi(argv[++i]));
    } else {
      o.sizes.push_back(std::stoul(word));
    }
  }
  if (o.sizes.empty()) o.sizes = {10'000, 100'000, 1'000'000};
  o.talvo = fs::absolute(o.talvo).string();
  return o;
}

Scene sceneFor(const Options& o, std::size_t records) {
  const std::string top = o.scratch + "/" + std::to_string(records);
  Scene s{o.talvo, top + "/pristine", top + "/run", top + "/reference", records};
  fs::remove_all(top);
  fs::create_directories(s.pristine);
  fs::create_directories(s.directory);
  writeGtDirectory(s.pristine, records);
  for (const char* name : {"TALVO.CFG", "GTUSER.BBS", "USER.CTL"})
    fs::copy_file(fs::path(s.pristine) / name, fs::path(s.directory) / name);
  return s;
}

// Prints one line; false when a target is missed.
bool report(const Measure& m, const Scene& s, const Figures& f) {
  const bool ratioCounts = s.records >= kTargetRecords;
  const bool ratioMet = !ratioCounts || f.ratio <= m.target;
  const bool memoryMet = f.peakMiB < kMemoryTargetMiB;
  char target[16] = "-";
  if (ratioCounts) std::snprintf(target, sizeof target, "%.1f", m.target);
  std::printf("%9zu  %-36s %8.3f %8.3f %6.2f %6s %8.1f %12zu %s\n", s.records, m.name.c_str(),
              f.talvoSeconds, f.floorSeconds, f.ratio, target, f.peakMiB, f.outputBytes,
              ratioMet && memoryMet ? "" : "  MISSED");
  if (f.floorOutputBytes != 0 && f.outputBytes != f.floorOutputBytes)
    std::printf("           (the floor sent %zu bytes)\n", f.floorOutputBytes);
  if (f.talvoFlushes >= 0 && f.talvoFlushes != m.floorFlushes)
    std::printf("           (talvo flushed %d times, the floor %d: the floor needs mending)\n",
                f.talvoFlushes, m.floorFlushes);
  std::fflush(stdout);
  return ratioMet && memoryMet;
}

int run(int argc, char** argv) {
  const Options o = parse(argc, argv);
  if (!o.generateInto.empty()) {
    fs::create_directories(o.generateInto);
    writeGtDirectory(o.generateInto, o.sizes.front());
    return 0;
  }
  if (!fs::exists(o.talvo)) throw std::runtime_error("no talvo at " + o.talvo);
  std::printf("talvo: %s; median of %d pairs; peak memory target < %.0f MiB\n", o.talvo.c_str(),
              o.pairs, kMemoryTargetMiB);
  std::printf("%9s  %-36s %8s %8s %6s %6s %8s %12s\n", "records", "measure", "talvo s", "floor s",
              "ratio", "target", "peak MiB", "output bytes");
  bool met = true;
  for (std::size_t records : o.sizes) {
    Scene s = sceneFor(o, records);
    for (const Measure& m : measures()) {
      if (m.name.find(o.only) == std::string::npos) continue;
      met = report(m, s, measure(m, s, o.pairs)) && met;
    }
    fs::remove_all(fs::path(s.directory).parent_path());
  }
  return met ? 0 : 1;
}

}  // namespace

}  // namespace talvo::bench

int main(int argc, char** argv) {
  try {
    return talvo::bench::run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "program_benchmark: %s\n", error.what());
    return 2;
  }
}
