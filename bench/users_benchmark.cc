// How talvo-users' listings of a large user file compare with talvo's own sweep over it:
// makes a user file of varied callers in a temporary directory with settings that report
// only (no automatic mode, no bulletin, so the file stays as it is between runs), then runs
// the real programs in alternated pairs and gives the median of the pairs' ratios:
//   - talvo, a batch run (its title screen's three seconds passed under faketime);
//   - talvo-users --format json, and its table, their output read through a pipe as
//     `| cat` would.
// Peak memory of talvo-users is compared with that of a run over 10,000 records.
//
//   users_benchmark [records] [--pairs N]   (default 1000000 records, 7 pairs; exit code 1
//                                when a listing takes longer than talvo's sweep, or its
//                                memory grows with the file)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "rules/ratio_config.h"
#include "rules/user_record.h"

namespace {

constexpr double kTarget = 1.0;
constexpr long kMemoryGrowthKilobytes = 1024;  // what "flat" allows between the two sizes
// Preloaded on its own, without the faketime command, whose semaphore named after its process
// id makes a run fail now and then when runs follow each other on a busy machine.
constexpr const char* kLibfaketime = TALVO_LIBFAKETIME;

struct Run {
  double seconds;
  long peakKilobytes;
};

// A caller of every kind in turn: levels from exempt to the offender level, a status byte
// now and then, counters spread widely.
talvo::UserRecordBytes callerNumber(std::size_t n) {
  talvo::UserRecord record;
  std::string name = "CALLER " + std::to_string(n);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 31), record.userName.begin());
  std::string date = "21-DEC-26", time = "18:42 ";
  std::copy(date.begin(), date.end(), record.lastLogonDate.begin());
  std::copy(time.begin(), time.end(), record.lastLogonTime.begin());
  record.statusByte = n % 50 == 0 ? 1 : 0;
  record.accessLevel = std::uint8_t("ABMMMMNXX"[n % 9]);
  std::uint32_t mix = std::uint32_t(n * 2654435761u);
  record.kbUploaded = std::int16_t(mix % 3000);
  record.filesUploaded = std::int16_t(mix % 31);
  record.kbDownloaded = std::int32_t((mix >> 8) % 60000);
  record.filesDownloaded = std::int16_t((mix >> 16) % 200);
  return talvo::encodeUserRecord(record);
}

void makeBoard(const std::string& directory, std::size_t records) {
  std::filesystem::create_directories(directory);
  std::ofstream file(directory + "/USER.CTL", std::ios::binary);
  std::vector<char> block;
  for (std::size_t n = 0; n < records; ++n) {
    talvo::UserRecordBytes bytes = callerNumber(n);
    block.insert(block.end(), bytes.begin(), bytes.end());
    if (block.size() >= (1 << 20) || n + 1 == records) {
      file.write(block.data(), std::streamsize(block.size()));
      block.clear();
    }
  }
  talvo::RatioConfig config;
  config.ratioBasis = 'F';
  config.freeAllowance = 10;
  config.ratioFactor = 5;
  config.offenderLevel = 'X';
  config.downgradeLevel = 'X';
  config.reinstateLevel = 'M';
  config.exemptLevel = 'B';
  talvo::RatioConfigBytes settings = talvo::packRatioConfig(config);
  std::ofstream(directory + "/TALVO.CFG", std::ios::binary)
      .write(reinterpret_cast<const char*>(settings.data()), settings.size());
  if (!file) throw std::runtime_error("cannot write the user file in " + directory);
}

// Runs argv in directory; its standard output goes to /dev/null, or through a pipe that is
// read to its end and thrown away. Gives the wall time and the child's peak memory.
Run timed(const std::string& directory, std::vector<std::string> argv, bool throughPipe) {
  int pipeEnds[2] = {-1, -1};
  if (throughPipe && ::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    int out = throughPipe ? pipeEnds[1] : ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    if (throughPipe) ::close(pipeEnds[0]);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    std::vector<char*> words;
    for (auto& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    ::execv(words[0], words.data());
    ::_exit(127);
  }
  if (throughPipe) {
    ::close(pipeEnds[1]);
    std::vector<char> sink(128 * 1024);
    while (::read(pipeEnds[0], sink.data(), sink.size()) > 0) {
    }
    ::close(pipeEnds[0]);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + " failed in " + directory);
  return {seconds, usage.ru_maxrss};
}

// uptime's three loads.
std::string machineLoad() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Pairs {
  double ratio = 0, lowest = 0, highest = 0, listingSeconds = 0, sweepSeconds = 0;
  long peakKilobytes = 0;
};

// The sweep and the listing in alternation, the listing first in odd pairs.
Pairs alternated(const std::string& directory, const std::vector<std::string>& sweep,
                 const std::vector<std::string>& listing, int pairs) {
  timed(directory, sweep, false);  // once to warm the page cache
  std::vector<double> ratios, sweeps, listings;
  Pairs p;
  for (int i = 0; i < pairs; ++i) {
    Run a, b;
    if (i % 2 == 0) {
      a = timed(directory, sweep, false);
      b = timed(directory, listing, true);
    } else {
      b = timed(directory, listing, true);
      a = timed(directory, sweep, false);
    }
    ratios.push_back(b.seconds / a.seconds);
    sweeps.push_back(a.seconds);
    listings.push_back(b.seconds);
    p.peakKilobytes = std::max(p.peakKilobytes, b.peakKilobytes);
  }
  p.ratio = medianOf(ratios);
  p.lowest = *std::min_element(ratios.begin(), ratios.end());
  p.highest = *std::max_element(ratios.begin(), ratios.end());
  p.sweepSeconds = medianOf(sweeps);
  p.listingSeconds = medianOf(listings);
  return p;
}

int measure(const std::string& top, std::size_t records, int pairs) {
  if (*kLibfaketime == 0 || ::access(kLibfaketime, R_OK) != 0)
    throw std::runtime_error("libfaketime is needed to pass talvo's title screen quickly");
  makeBoard(top + "/small", 10000);
  makeBoard(top + "/large", records);
  const std::vector<std::string> talvo = {"/usr/bin/env", std::string("LD_PRELOAD=") + kLibfaketime,
                                          "FAKETIME=+0 x1000", TALVO_BINARY};
  const std::vector<std::string> json = {TALVO_USERS_BINARY, "--format", "json"};
  const std::vector<std::string> table = {TALVO_USERS_BINARY};
  std::printf("records: %zu (%zu bytes); median of %d alternated pairs\n", records,
              records * talvo::kUserRecordSize, pairs);
  bool met = true;
  for (const auto& [name, listing] : {std::pair{"json", json}, std::pair{"table", table}}) {
    const std::string loadAtStart = machineLoad();
    const Pairs p = alternated(top + "/large", talvo, listing, pairs);
    const Run small = timed(top + "/small", listing, true);
    const long growth = p.peakKilobytes - small.peakKilobytes;
    const bool ok = p.ratio <= kTarget && growth <= kMemoryGrowthKilobytes;
    std::printf(
        "talvo-users %-5s | pipe: %.3f s, talvo batch run %.3f s: %.2f (%.2f-%.2f), "
        "target at most %.1f; peak memory %ld KiB (%ld KiB for 10000); load %s -> %s%s\n",
        name, p.listingSeconds, p.sweepSeconds, p.ratio, p.lowest, p.highest, kTarget,
        p.peakKilobytes, small.peakKilobytes, loadAtStart.c_str(), machineLoad().c_str(),
        ok ? "" : "  MISSED");
    met = met && ok;
  }
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t records = 1000000;
  int pairs = 7;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--pairs" && i + 1 < argc)
      pairs = std::max(1, std::stoi(argv[++i]));
    else
      records = std::stoul(word);
  }
  std::string pattern =
      (std::filesystem::temp_directory_path() / "talvo-users-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  int result = 2;
  try {
    result = measure(pattern, records, pairs);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
  }
  std::filesystem::remove_all(pattern);
  return result;
}
