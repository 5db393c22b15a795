// The whole programs against their floors, as a board runs them every night: a GT directory
// holding the previous run's outputs (last night's USER.OLX, reports, bulletins and
// journal), at two change rates (about six callers in ten changing level, and about one in
// a hundred), for user files of 100,000, 1,000,000 and 5,000,000 callers, through a pipe and
// an 80 x 25 pty. The nightly run has two floors, both bench/nightly_floor, which does the
// same durable work with bytes a reference run of talvo left: with one pwrite per level byte,
// and with the level bytes stored through a shared mapping of USER.CTL as talvo stores them
// (and talvo's writeback hint). Quick mode's floor is bench/quick_mode_floor, which reads
// USER.CTL in the same blocks and compares each name until the caller's (for an offender on
// line, it also journals and stores the level as quick mode does), and, for comparison
// only, a read of the file that looks at nothing (cat).
// Runs and floors alternate, page cache warm; waits are sped up with libfaketime preloaded
// as in the end-to-end tests (the floors run under it too, so that its start-up cost
// cancels). Prints, for each measure, the median of the pairs' ratios against each floor with
// their spread, talvo's and the floors' peak memory, the bytes talvo sent to its output, and
// the machine's load at the measure's start and end.
//
//   program_benchmark [--talvo PATH] [--scratch DIR] [--pairs N] [--only WORD]
//                     [--rate six-in-ten|one-in-hundred] [--check] [--floor-writeback]
//                     [RECORDS ...]
//   program_benchmark --generate DIR RECORDS [--rate ...]   (only writes the GT directory)
//
// --check runs talvo and each floor once under strace and prints, per kind of call, how many
// each made and the bytes they moved. --floor-writeback gives the pwrite floor talvo's hint
// that sends the backup and the large reports to the disk as they are written. Exit code 1
// when a measure misses its target. A new measure is one more entry in measures() below.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
// Preloaded on its own, without the faketime command: for a single process libfaketime
// needs no shared state, and the command's semaphore, named after its process id, makes a
// run fail now and then when runs follow each other on a busy machine.
const char* const kLibfaketime = TALVO_LIBFAKETIME;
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
  ChangeRate changeRate = ChangeRate::kSixInTen;
  bool floorWriteback = false;  // --floor-writeback: the floor sends early as talvo does
  std::string quickFloor{};     // bench/quick_mode_floor
};

// What talvo is measured against.
enum class Floor {
  kNightlyPwrite,  // bench/nightly_floor --pwrite: the durable work, a pwrite per level byte
  kNightlyMapped,  // bench/nightly_floor --mapped: the level bytes as talvo stores them
  kQuickScan,      // bench/quick_mode_floor: finding the caller
  kQuickStore,     // bench/quick_mode_floor --store: finding the caller and storing the level
  kCat,            // cat USER.CTL >/dev/null: reading the file without looking at it
};

// A floor and the highest median ratio allowed against it at kTargetRecords and above
// (0: none, or one by change rate).
struct FloorTarget {
  Floor floor;
  double target;
  double targetOneInHundred = 0;  // when other than target
};

struct Measure {
  std::string name;
  Output output;
  std::vector<FloorTarget> floors;
  bool nightly() const { return floors.front().floor == Floor::kNightlyPwrite; }
  bool writes() const { return nightly() || floors.front().floor == Floor::kQuickStore; }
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

// env's words that preload libfaketime, its clock a thousand times faster.
std::vector<std::string> underFaketime(std::vector<std::string> command) {
  command.insert(command.begin(),
                 {"env", std::string("LD_PRELOAD=") + kLibfaketime, "FAKETIME=+0 x1000"});
  return command;
}

std::vector<std::string> talvoCommand(const Measure& m, const Scene& s) {
  if (m.floors.front().floor == Floor::kQuickStore)
    return {"env", std::string("GTPATH=") + kOffenderOnLineDirectory, s.talvo, "Q"};
  if (!m.nightly()) return {"env", "GTPATH=.", s.talvo, "Q"};  // no wait to speed up
  auto command = underFaketime({s.talvo});
  command.insert(command.begin() + 1, "TERM=xterm-256color");
  return command;
}

std::vector<std::string> floorCommand(const Measure& m, Floor floor, const Scene& s) {
  const std::string reference = s.reference + "/" + m.name;
  switch (floor) {
    case Floor::kCat:
      return {"sh", "-c", "exec cat USER.CTL >/dev/null"};
    // Through env as talvo is, so that both start the same way.
    case Floor::kQuickScan:
      return {"env", s.quickFloor, reference, kLastCallerName};
    case Floor::kQuickStore:
      return {"env", s.quickFloor, "--store", reference, offenderOnLineName(s.records)};
    case Floor::kNightlyMapped:
      return underFaketime({s.floor, "--mapped", reference});
    case Floor::kNightlyPwrite:
      break;
  }
  return underFaketime(
      {s.floor, "--pwrite", s.floorWriteback ? "--writeback" : "--no-writeback", reference});
}

const char* floorName(Floor floor) {
  switch (floor) {
    case Floor::kNightlyPwrite:
      return "pwrite floor";
    case Floor::kNightlyMapped:
      return "mapped floor";
    case Floor::kQuickScan:
      return "scan";
    case Floor::kQuickStore:
      return "scan and store";
    case Floor::kCat:
      break;
  }
  return "cat";
}

void prepare(const Measure& m, const Scene& s) {
  if (m.writes()) nightlyDirectory(s);
}

std::vector<Measure> measures() {
  const std::vector<FloorTarget> nightly = {{Floor::kNightlyPwrite, 1.5},
                                            {Floor::kNightlyMapped, 1.5, 1.3}};
  return {{"nightly run, pipe", Output::kPipe, nightly},
          {"nightly run, pty", Output::kTerminal, nightly},
          {"quick mode, the last caller", Output::kPipe, {{Floor::kQuickScan, 1.1}}},
          {"quick mode, an offender", Output::kPipe, {{Floor::kQuickStore, 1.1}}},
          {"quick mode against cat", Output::kPipe, {{Floor::kCat, 0}}}};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Against one floor: its median time, the median of talvo's ratios to it and their spread.
struct FloorFigures {
  double seconds = 0, ratio = 0, lowest = 0, highest = 0, peakMiB = 0;
  std::size_t outputBytes = 0;
};

struct Figures {
  double talvoSeconds = 0, peakMiB = 0;
  std::size_t outputBytes = 0;
  std::vector<FloorFigures> floors;
  std::string loadAtStart, loadAtEnd;
};

// uptime's three loads.
std::string machineLoad() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

TimedRun timeTalvo(const Measure& m, const Scene& s, bool keepOutput = false) {
  prepare(m, s);
  TimedRun run = runTimed(talvoCommand(m, s), s.directory, m.output, keepOutput);
  if (run.exitCode != 0) throw std::runtime_error(m.name + ": talvo ended with an error");
  return run;
}

TimedRun timeFloor(const Measure& m, Floor floor, const Scene& s) {
  prepare(m, s);
  TimedRun run = runTimed(floorCommand(m, floor, s), s.directory, m.output);
  if (run.exitCode != 0)
    throw std::runtime_error(m.name + ": the " + floorName(floor) + " ended with an error");
  return run;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// What a run appended to the journal of the night before, copied a block at a time: the
// runner's own memory stays small, as every program it starts begins as a copy of it.
void keepJournalAdded(const Scene& s, const std::string& ref) {
  std::ifstream journal(s.directory + "/TALVO.JNL", std::ios::binary);
  journal.seekg(std::streamoff(fs::file_size(s.lastNight + "/TALVO.JNL")));
  std::ofstream added(ref + "/JOURNAL.ADD", std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  while (journal.read(block.data(), std::streamsize(block.size())) || journal.gcount() > 0)
    added.write(block.data(), journal.gcount());
  if (!added.flush()) throw std::runtime_error("cannot write " + ref + "/JOURNAL.ADD");
}

// Each record's level after the run, one byte each, read a block at a time.
void keepLevels(const Scene& s, const std::string& ref) {
  std::ifstream users(s.directory + "/USER.CTL", std::ios::binary);
  std::ofstream levels(ref + "/LEVELS", std::ios::binary | std::ios::trunc);
  std::vector<char> block(kRecordBytes * 4096), after;
  while (users.read(block.data(), std::streamsize(block.size())) || users.gcount() > 0) {
    const std::size_t got = std::size_t(users.gcount()) / kRecordBytes;
    after.resize(got);
    for (std::size_t i = 0; i < got; ++i) after[i] = block[i * kRecordBytes + kLevelOffset];
    levels.write(after.data(), std::streamsize(got));
  }
  if (!levels.flush()) throw std::runtime_error("cannot write " + ref + "/LEVELS");
}

// A first run, not timed, leaves what the floors write again: the console bytes and, for a
// run that writes, the reports and bulletins, the journal's new lines and the levels after
// the run.
void keepReference(const Measure& m, const Scene& s) {
  const std::string ref = s.reference + "/" + m.name;
  fs::remove_all(ref);
  fs::create_directories(ref);
  TimedRun first = timeTalvo(m, s, true);
  writeBytes(ref + "/OUTPUT", first.output);
  if (!m.writes()) return;
  keepJournalAdded(s, ref);
  if (!m.nightly()) {  // quick mode: the one caller's level
    std::ifstream users(s.directory + "/USER.CTL", std::ios::binary);
    users.seekg(std::streamoff(offenderOnLineRecord(s.records) * kRecordBytes + kLevelOffset));
    char level = 0;
    if (!users.get(level)) throw std::runtime_error("no offender on line");
    writeBytes(ref + "/LEVEL", std::string(1, level));
    return;
  }
  for (const std::string& name : kTexts)
    fs::copy_file(fs::path(s.directory) / name, fs::path(ref) / name);
  keepLevels(s, ref);
}

// Pairs in alternation: talvo first and the floors in their order in even pairs, the floors
// in the other order and talvo last in odd ones.
Figures measure(const Measure& m, const Scene& s, int pairs) {
  keepReference(m, s);
  Figures f;
  f.loadAtStart = machineLoad();
  std::vector<double> talvoTimes;
  const std::size_t floors = m.floors.size();
  std::vector<std::vector<double>> floorTimes(floors), ratios(floors);
  f.floors.resize(floors);
  for (int pair = 0; pair < pairs; ++pair) {
    std::vector<TimedRun> floorRuns(floors);
    TimedRun talvo;
    if (pair % 2 == 0) {
      talvo = timeTalvo(m, s);
      for (std::size_t i = 0; i < floors; ++i) floorRuns[i] = timeFloor(m, m.floors[i].floor, s);
    } else {
      for (std::size_t i = floors; i-- > 0;) floorRuns[i] = timeFloor(m, m.floors[i].floor, s);
      talvo = timeTalvo(m, s);
    }
    talvoTimes.push_back(talvo.seconds);
    f.peakMiB = std::max(f.peakMiB, talvo.peakKilobytes / 1024.0);
    f.outputBytes = talvo.outputBytes;
    for (std::size_t i = 0; i < floors; ++i) {
      floorTimes[i].push_back(floorRuns[i].seconds);
      ratios[i].push_back(talvo.seconds / floorRuns[i].seconds);
      f.floors[i].peakMiB = std::max(f.floors[i].peakMiB, floorRuns[i].peakKilobytes / 1024.0);
      f.floors[i].outputBytes = floorRuns[i].outputBytes;
    }
  }
  f.talvoSeconds = median(talvoTimes);
  for (std::size_t i = 0; i < floors; ++i) {
    f.floors[i].seconds = median(floorTimes[i]);
    f.floors[i].ratio = median(ratios[i]);
    f.floors[i].lowest = *std::min_element(ratios[i].begin(), ratios[i].end());
    f.floors[i].highest = *std::max_element(ratios[i].begin(), ratios[i].end());
  }
  f.loadAtEnd = machineLoad();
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
  std::vector<std::map<std::string, CallCount>> traces = {traceCalls(talvoCommand(m, s), m, s)};
  std::map<std::string, bool> names;
  std::printf("%s, %zu records, %s: calls and bytes of talvo", m.name.c_str(), s.records,
              s.rate.c_str());
  for (const FloorTarget& floor : m.floors) {
    traces.push_back(traceCalls(floorCommand(m, floor.floor, s), m, s));
    std::printf(", the %s", floorName(floor.floor));
  }
  std::printf(" (start-up included)\n");
  for (const auto& trace : traces)
    for (const auto& [name, c] : trace) names[name] = true;
  for (const auto& [name, unused] : names) {
    std::printf("  %-16s", name.c_str());
    for (const auto& trace : traces)
      std::printf(" %9ld", trace.count(name) ? trace.at(name).calls : 0L);
    std::printf("   bytes");
    for (const auto& trace : traces)
      std::printf(" %13lld", trace.count(name) ? trace.at(name).bytes : 0LL);
    std::printf("\n");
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
  s.changeRate = rate;
  s.floorWriteback = o.floorWriteback;
  s.quickFloor = o.quickFloor;
  fs::remove_all(top);
  for (const std::string& d : {s.pristine, s.lastNight, s.directory, s.reference})
    fs::create_directories(d);
  writeGtDirectory(s.pristine, records, rate);
  for (const char* name : {"TALVO.CFG", "GTUSER.BBS", "USER.CTL"})
    fs::copy_file(fs::path(s.pristine) / name, fs::path(s.directory) / name);
  fs::copy(fs::path(s.pristine) / kOffenderOnLineDirectory,
           fs::path(s.directory) / kOffenderOnLineDirectory);
  const TimedRun night = runTimed(talvoCommand(measures().front(), s), s.directory, Output::kPipe);
  if (night.exitCode != 0) throw std::runtime_error("the night before ended with an error");
  for (const std::string& name : kLastNight)
    fs::copy_file(fs::path(s.directory) / name, fs::path(s.lastNight) / name);
  return s;
}

double targetOf(const FloorTarget& floor, const Scene& s) {
  if (s.changeRate == ChangeRate::kOneInHundred && floor.targetOneInHundred > 0)
    return floor.targetOneInHundred;
  return floor.target;
}

// Prints one line; false when a target is missed.
bool report(const Measure& m, const Scene& s, const Figures& f) {
  bool met = f.peakMiB < kMemoryTargetMiB;
  std::printf("%9zu  %-15s %-28s %8.3f %8.1f %10zu", s.records, s.rate.c_str(), m.name.c_str(),
              f.talvoSeconds, f.peakMiB, f.outputBytes);
  for (std::size_t i = 0; i < m.floors.size(); ++i) {
    const FloorFigures& floor = f.floors[i];
    const double target = targetOf(m.floors[i], s);
    const bool counts = s.records >= kTargetRecords && target > 0;
    const bool floorMet = !counts || floor.ratio <= target;
    met = met && floorMet;
    char shown[16] = "-";
    if (counts) std::snprintf(shown, sizeof shown, "%.1f", target);
    std::printf(" | %s %.3f s %.1f MiB: %.2f (%.2f-%.2f) target %s%s", floorName(m.floors[i].floor),
                floor.seconds, floor.peakMiB, floor.ratio, floor.lowest, floor.highest, shown,
                floorMet ? "" : " MISSED");
  }
  std::printf(" | load %s -> %s%s\n", f.loadAtStart.c_str(), f.loadAtEnd.c_str(),
              f.peakMiB < kMemoryTargetMiB ? "" : "  MEMORY MISSED");
  for (std::size_t i = 0; i < m.floors.size(); ++i)
    if (f.floors[i].outputBytes != 0 && f.outputBytes != f.floors[i].outputBytes)
      std::printf("           (the %s sent %zu bytes)\n", floorName(m.floors[i].floor),
                  f.floors[i].outputBytes);
  std::fflush(stdout);
  return met;
}

int run(int argc, char** argv) {
  const Options o = parse(argc, argv);
  if (!o.generateInto.empty()) {
    fs::create_directories(o.generateInto);
    writeGtDirectory(o.generateInto, o.sizes.front(), o.rates.front());
    return 0;
  }
  for (const std::string& binary : {o.talvo, o.floor, o.quickFloor, std::string(kLibfaketime)})
    if (binary.empty() || !fs::exists(binary)) throw std::runtime_error("no program at " + binary);
  std::printf(
      "talvo: %s; median of %d pairs (lowest-highest); load %s at the start; peak memory "
      "target < %.0f MiB\n",
      o.talvo.c_str(), o.pairs, machineLoad().c_str(), kMemoryTargetMiB);
  if (!o.check)
    std::printf(
        "%9s  %-15s %-28s %8s %8s %10s | each floor: its time, its peak memory, talvo's "
        "ratio to it (spread), target | load at the start -> at the end\n",
        "records", "change rate", "measure", "talvo s", "peak MiB", "bytes out");
  bool met = true;
  for (std::size_t records : o.sizes) {
    for (ChangeRate rate : o.rates) {
      Scene s = sceneFor(o, records, rate);
      for (const Measure& m : measures()) {
        if (m.name.find(o.only) == std::string::npos) continue;
        if (!m.nightly() && rate != o.rates.front()) continue;  // reads the same file
        if (o.check) {
          if (m.writes()) printCheck(m, s);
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
