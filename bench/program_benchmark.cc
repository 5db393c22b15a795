// The whole programs against their floors, as a board runs them every night: a GT directory
// holding the previous run's outputs (last night's USER.OLX, reports, bulletins and
// journal), at two change rates (about six callers in ten changing level, and about one in
// a hundred), for user files of 100,000, 1,000,000 and 5,000,000 callers, through a pipe and
// an 80 x 25 pty. The floor of a nightly run is bench/nightly_floor, which does the same
// durable work with bytes a reference run of talvo left; quick mode's is bench/quick_mode_floor,
// which reads USER.CTL in the same blocks and compares each name until the caller's, and, for
// comparison only, a read of the file that looks at nothing (cat).
// Runs and floors alternate, page cache warm; waits are sped up with faketime as in the
// end-to-end tests (the floor runs under it too, so that its start-up cost cancels). Prints
// the median of the pairs' ratios with their spread, talvo's peak memory and the bytes it
// sent to its output.
//
//   program_benchmark [--talvo PATH] [--scratch DIR] [--pairs N] [--only WORD]
//                     [--rate six-in-ten|one-in-hundred] [--check] [--floor-writeback]
//                     [RECORDS ...]
//   program_benchmark --generate DIR RECORDS [--rate ...]   (only writes the GT directory)
//
// --check runs talvo and the floor once each under strace and prints, per kind of call,
// how many each made and the bytes they moved. --floor-writeback gives the floor talvo's
// hint that sends the backup and the large reports to the disk as they are written. Exit code 1
// when a measure misses its target. A new measure is one more entry in measures() below.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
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
constexpr std::size_t kRecordBytes = 176, kLevelOffset = 134;
const char* const kFaketime = "/usr/bin/faketime";
constexpr int kQuickModePairs = 31;

// The outputs a run leaves that the next night's run finds.
const std::vector<std::string> kLastNight = {"USER.OLX",  "TALVO.RPT", "EXTALVO.RPT",
                                             "TALVO.BBS", "TALVO.CBS", "TALVO.JNL"};
const std::vector<std::string> kTexts = {"TALVO.RPT", "EXTALVO.RPT", "TALVO.BBS", "TALVO.CBS"};

// What every measure knows of its run.
struct Scene {
  std::string talvo;      // the binary under test
  std::string floor;      // bench/nightly_floor
  std::string pristine;   // the generated directory, never touched
  std::string lastNight;  // the outputs of the night before
  std::string directory;  // where each run happens
  std::string reference;  // a run's outputs, which the floor writes again
  std::size_t records = 0;
  std::string rate;
  bool floorWriteback = false;  // --floor-writeback: the floor sends early as talvo does
  std::string quickFloor{};     // bench/quick_mode_floor
};

// What talvo is measured against.
enum class Floor {
  kNightly,    // bench/nightly_floor: the nightly run's durable work
  kQuickScan,  // bench/quick_mode_floor: finding the caller
  kCat,        // cat USER.CTL >/dev/null: reading the file without looking at it
};

struct Measure {
  std::string name;
  Output output;
  double target;  // highest median ratio allowed at kTargetRecords and above; 0: none
  Floor floor;
  bool nightly() const { return floor == Floor::kNightly; }
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void runShell(const std::string& script) {
  if (std::system(script.c_str()) != 0) throw std::runtime_error("failed: " + script);
}

// The directory as the scheduled job finds it at night: today's USER.CTL (written into the
// same file, as the board keeps it), last night's outputs, nothing left to write back.
void nightlyDirectory(const Scene& s) {
  std::string script = "cd " + quoted(s.directory) + " && rm -f ./'$$'* && cp " +
                       quoted(s.pristine + "/USER.CTL") + " USER.CTL";
  for (const std::string& name : kLastNight)
    script += " && cp " + quoted(s.lastNight + "/" + name) + " " + name;
  runShell(script + " && sync");
}

std::vector<std::string> underFaketime(std::vector<std::string> command) {
  command.insert(command.begin(), {kFaketime, "-f", "+0 x1000"});
  return command;
}

std::vector<std::string> talvoCommand(const Measure& m, const Scene& s) {
  if (!m.nightly()) return {"env", "GTPATH=.", s.talvo, "Q"};  // no wait to speed up
  auto command = underFaketime({s.talvo});
  command.insert(command.begin(), {"env", "TERM=xterm-256color"});
  return command;
}

std::vector<std::string> floorCommand(const Measure& m, const Scene& s) {
  if (m.floor == Floor::kCat) return {"sh", "-c", "exec cat USER.CTL >/dev/null"};
  // Through env as talvo is, so that both start the same way.
  if (m.floor == Floor::kQuickScan)
    return {"env", s.quickFloor, s.reference + "/" + m.name, kLastCallerName};
  if (s.floorWriteback) return underFaketime({s.floor, "--writeback", s.reference + "/" + m.name});
  return underFaketime({s.floor, s.reference + "/" + m.name});
}

void prepare(const Measure& m, const Scene& s) {
  if (m.nightly()) nightlyDirectory(s);
}

std::vector<Measure> measures() {
  return {{"nightly run, pipe", Output::kPipe, 1.5, Floor::kNightly},
          {"nightly run, pty", Output::kTerminal, 1.5, Floor::kNightly},
          {"quick mode, the last caller", Output::kPipe, 1.1, Floor::kQuickScan},
          {"quick mode against cat", Output::kPipe, 0, Floor::kCat}};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  double talvoSeconds = 0, floorSeconds = 0, ratio = 0, lowest = 0, highest = 0;
  double peakMiB = 0;
  std::size_t outputBytes = 0, floorOutputBytes = 0;
};

TimedRun timeTalvo(const Measure& m, const Scene& s, bool keepOutput = false) {
  prepare(m, s);
  TimedRun run = runTimed(talvoCommand(m, s), s.directory, m.output, keepOutput);
  if (run.exitCode != 0) throw std::runtime_error(m.name + ": talvo ended with an error");
  return run;
}

TimedRun timeFloor(const Measure& m, const Scene& s) {
  prepare(m, s);
  TimedRun run = runTimed(floorCommand(m, s), s.directory, m.output);
  if (run.exitCode != 0) throw std::runtime_error(m.name + ": the floor ended with an error");
  return run;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A first run, not timed, leaves what the floor writes again: the reports and bulletins,
// the journal's new lines, each record's level after the run and the console bytes.
void keepReference(const Measure& m, const Scene& s) {
  const std::string ref = s.reference + "/" + m.name;
  fs::remove_all(ref);
  fs::create_directories(ref);
  TimedRun first = timeTalvo(m, s, true);
  writeBytes(ref + "/OUTPUT", first.output);
  if (!m.nightly()) return;
  for (const std::string& name : kTexts)
    fs::copy_file(fs::path(s.directory) / name, fs::path(ref) / name);
  const std::string journal = readBytes(s.directory + "/TALVO.JNL");
  const std::size_t before = fs::file_size(s.lastNight + "/TALVO.JNL");
  writeBytes(ref + "/JOURNAL.ADD", journal.substr(before));
  const std::string users = readBytes(s.directory + "/USER.CTL");
  std::string levels(users.size() / kRecordBytes, '\0');
  for (std::size_t i = 0; i < levels.size(); ++i)
    levels[i] = users[i * kRecordBytes + kLevelOffset];
  writeBytes(ref + "/LEVELS", levels);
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
  f.talvoSeconds = median(talvoTimes);
  f.floorSeconds = median(floorTimes);
  f.ratio = median(ratios);
  f.lowest = *std::min_element(ratios.begin(), ratios.end());
  f.highest = *std::max_element(ratios.begin(), ratios.end());
  return f;
}

// Per kind of call: how many, and the bytes their results add up to (reads and writes).
struct CallCount {
  long calls = 0;
  long long bytes = 0;
};

std::map<std::string, CallCount> traceCalls(const std::vector<std::string>& command,
                                            const Measure& m, const Scene& s) {
  const std::string log = s.reference + "/strace.log";
  std::vector<std::string> traced = {
      "strace",
      "-f",
      "-qq",
      "-o",
      log,
      "-e",
      "trace=read,pread64,write,pwrite64,lseek,fsync,fdatasync,sync_file_range,fallocate,"
      "ftruncate,rename,renameat,renameat2,unlink,unlinkat,openat,close"};
  traced.insert(traced.end(), command.begin(), command.end());
  prepare(m, s);
  runTimed(traced, s.directory, m.output);
  std::map<std::string, CallCount> counts;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t name = line.find_first_not_of(' ', line.find(' '));
    if (name == std::string::npos) continue;
    const std::size_t paren = line.find('(', name);
    if (paren == std::string::npos) continue;
    CallCount& c = counts[line.substr(name, paren - name)];
    ++c.calls;
    const std::size_t equals = line.rfind(" = ");
    const bool movesBytes =
        line.compare(name, 4, "read") == 0 || line.compare(name, 5, "pread") == 0 ||
        line.compare(name, 5, "write") == 0 || line.compare(name, 6, "pwrite") == 0;
    if (movesBytes && equals != std::string::npos)
      c.bytes += std::max(0LL, std::atoll(line.c_str() + equals + 3));
  }
  return counts;
}

void printCheck(const Measure& m, const Scene& s) {
  keepReference(m, s);
  const auto talvo = traceCalls(talvoCommand(m, s), m, s);
  const auto floor = traceCalls(floorCommand(m, s), m, s);
  std::map<std::string, bool> names;
  for (const auto& [name, c] : talvo) names[name] = true;
  for (const auto& [name, c] : floor) names[name] = true;
  std::printf(
      "%s, %zu records, %s: calls and bytes, talvo against the floor (both under "
      "faketime, start-up included)\n",
      m.name.c_str(), s.records, s.rate.c_str());
  for (const auto& [name, unused] : names) {
    const CallCount t = talvo.count(name) ? talvo.at(name) : CallCount{};
    const CallCount f = floor.count(name) ? floor.at(name) : CallCount{};
    std::printf("  %-16s %9ld %9ld  %13lld %13lld\n", name.c_str(), t.calls, f.calls, t.bytes,
                f.bytes);
  }
}

struct Options {
  std::string talvo, floor, quickFloor, scratch;
  int pairs = 9;
  std::vector<std::size_t> sizes;
  std::vector<ChangeRate> rates = {ChangeRate::kSixInTen, ChangeRate::kOneInHundred};
  std::string only;          // --only: the measures whose name holds this word
  std::string generateInto;  // --generate: write the directory of sizes[0] and stop
  bool check = false;
  bool floorWriteback = false;
};

ChangeRate rateNamed(const std::string& name) {
  if (name == "six-in-ten") return ChangeRate::kSixInTen;
  if (name == "one-in-hundred") return ChangeRate::kOneInHundred;
  throw std::runtime_error("--rate is six-in-ten or one-in-hundred, not " + name);
}

const char* rateName(ChangeRate rate) {
  return rate == ChangeRate::kSixInTen ? "six-in-ten" : "one-in-hundred";
}

Options parse(int argc, char** argv) {
  Options o;
  const fs::path here = fs::path(argv[0]).parent_path();
  o.talvo = (here / "talvo").string();
  o.floor = (here / "nightly_floor").string();
  o.quickFloor = (here / "quick_mode_floor").string();
  o.scratch = (fs::temp_directory_path() / "talvo-benchmark").string();
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--talvo" && i + 1 < argc) {
      o.talvo = argv[++i];
    } else if (word == "--scratch" && i + 1 < argc) {
      o.scratch = argv[++i];
    } else if (word == "--only" && i + 1 < argc) {
      o.only = argv[++i];
    } else if (word == "--rate" && i + 1 < argc) {
      o.rates = {rateNamed(argv[++i])};
    } else if (word == "--generate" && i + 1 < argc) {
      o.generateInto = argv[++i];
    } else if (word == "--pairs" && i + 1 < argc) {
      o.pairs = std::max(1, std::atoi(argv[++i]));
    } else if (word == "--check") {
      o.check = true;
    } else if (word == "--floor-writeback") {
      o.floorWriteback = true;
    } else {
      o.sizes.push_back(std::stoul(word));
    }
  }
  if (o.sizes.empty()) o.sizes = {100'000, 1'000'000, 5'000'000};
  o.talvo = fs::absolute(o.talvo).string();
  o.floor = fs::absolute(o.floor).string();
  o.quickFloor = fs::absolute(o.quickFloor).string();
  return o;
}

// Generates the directory, and last night's outputs by a run of talvo in it.
Scene sceneFor(const Options& o, std::size_t records, ChangeRate rate) {
  const std::string top = o.scratch + "/" + std::to_string(records);
  Scene s{o.talvo,           o.floor,
          top + "/pristine", top + "/last-night",
          top + "/run",      top + "/reference",
          records,           rateName(rate)};
  s.floorWriteback = o.floorWriteback;
  s.quickFloor = o.quickFloor;
  fs::remove_all(top);
  for (const std::string& d : {s.pristine, s.lastNight, s.directory, s.reference})
    fs::create_directories(d);
  writeGtDirectory(s.pristine, records, rate);
  for (const char* name : {"TALVO.CFG", "GTUSER.BBS", "USER.CTL"})
    fs::copy_file(fs::path(s.pristine) / name, fs::path(s.directory) / name);
  const TimedRun night = runTimed(talvoCommand(measures().front(), s), s.directory, Output::kPipe);
  if (night.exitCode != 0) throw std::runtime_error("the night before ended with an error");
  for (const std::string& name : kLastNight)
    fs::copy_file(fs::path(s.directory) / name, fs::path(s.lastNight) / name);
  return s;
}

// Prints one line; false when a target is missed.
bool report(const Measure& m, const Scene& s, const Figures& f) {
  const bool ratioCounts = s.records >= kTargetRecords && m.target > 0;
  const bool ratioMet = !ratioCounts || f.ratio <= m.target;
  const bool memoryMet = f.peakMiB < kMemoryTargetMiB;
  char target[16] = "-";
  if (ratioCounts) std::snprintf(target, sizeof target, "%.1f", m.target);
  std::printf("%9zu  %-15s %-28s %8.3f %8.3f %6.2f %5.2f-%-5.2f %6s %8.1f %10zu %s\n", s.records,
              s.rate.c_str(), m.name.c_str(), f.talvoSeconds, f.floorSeconds, f.ratio, f.lowest,
              f.highest, target, f.peakMiB, f.outputBytes, ratioMet && memoryMet ? "" : "  MISSED");
  if (f.floorOutputBytes != 0 && f.outputBytes != f.floorOutputBytes)
    std::printf("           (the floor sent %zu bytes)\n", f.floorOutputBytes);
  std::fflush(stdout);
  return ratioMet && memoryMet;
}

int run(int argc, char** argv) {
  const Options o = parse(argc, argv);
  if (!o.generateInto.empty()) {
    fs::create_directories(o.generateInto);
    writeGtDirectory(o.generateInto, o.sizes.front(), o.rates.front());
    return 0;
  }
  for (const std::string& binary : {o.talvo, o.floor, o.quickFloor})
    if (!fs::exists(binary)) throw std::runtime_error("no program at " + binary);
  std::FILE* load = std::fopen("/proc/loadavg", "r");
  char loadText[64] = "?";
  if (load && std::fgets(loadText, sizeof loadText, load))
    loadText[std::strcspn(loadText, "\n")] = 0;
  if (load) std::fclose(load);
  std::printf(
      "talvo: %s; median of %d pairs (lowest-highest); load %s; peak memory target < "
      "%.0f MiB\n",
      o.talvo.c_str(), o.pairs, loadText, kMemoryTargetMiB);
  if (!o.check)
    std::printf("%9s  %-15s %-28s %8s %8s %6s %-11s %6s %8s %10s\n", "records", "change rate",
                "measure", "talvo s", "floor s", "ratio", "spread", "target", "peak MiB",
                "bytes out");
  bool met = true;
  for (std::size_t records : o.sizes) {
    for (ChangeRate rate : o.rates) {
      Scene s = sceneFor(o, records, rate);
      for (const Measure& m : measures()) {
        if (m.name.find(o.only) == std::string::npos) continue;
        if (!m.nightly() && rate != o.rates.front()) continue;  // reads the same file
        if (o.check) {
          if (m.nightly()) printCheck(m, s);
          continue;
        }
        // Quick mode takes milliseconds, which the machine's other work moves by a third:
        // many more pairs.
        const int pairs = m.nightly() ? o.pairs : std::max(o.pairs, kQuickModePairs);
        met = report(m, s, measure(m, s, pairs)) && met;
      }
      fs::remove_all(fs::path(s.directory).parent_path());
    }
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
