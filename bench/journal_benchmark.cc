// How the journal's readers fare on a big journal: peak memory and time of talvo-users
// --history (table and CSV), --history NAME, --last-run and talvo --undo --dry-run over
//   - one TALVO.JNL of two nights of 1,000,000 changes each (2,000,000 changes), and
//   - 30 nights of 70,000 changes each as logrotate leaves them: TALVO.JNL, TALVO.JNL.1 and
//     TALVO.JNL.2.gz to TALVO.JNL.29.gz (compressed with gzip),
// beside a USER.CTL of 1,000,000 callers. Each reader runs three times; the figures are the
// median time and the largest peak, with the machine's load at the start.
//
//   journal_benchmark [--scratch DIR]   (exit code 1 when a reader's peak passes 64 MiB)

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/timed_run.h"
#include "common/journal.h"
#include "rules/user_record.h"

namespace {

constexpr std::size_t kCallers = 1000000;
constexpr long kMostKilobytes = 64 * 1024;
constexpr std::int64_t kFirstNight = 1798772400;  // 2027-01-01T03:00:00Z

std::string callerName(std::size_t n) { return "CALLER " + std::to_string(n); }

void writeUserFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t n = 0; n < kCallers; ++n) {
    talvo::UserRecord record;
    const std::string name = callerName(n);
    std::copy(name.begin(), name.end(), record.userName.begin());
    record.accessLevel = 'X';
    record.filesDownloaded = 50;
    const talvo::UserRecordBytes bytes = talvo::encodeUserRecord(record);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

// One automatic night that lowered `changes` callers from M to X, from caller `first` on.
std::string night(std::int64_t at, std::size_t first, std::size_t changes) {
  const std::string time = talvo::journalTime(at);
  talvo::RatioConfig settings{.ratioBasis = 'F',
                              .freeAllowance = 10,
                              .ratioFactor = 5,
                              .autoDowngrade = 1,
                              .createBulletin = 0,
                              .offenderLevel = 'X',
                              .autoUpgrade = 0,
                              .downgradeLevel = 'X',
                              .reinstateLevel = 'M',
                              .exemptLevel = 'B'};
  std::string text = talvo::journalLine(talvo::JournalRun{.time = time, .settings = settings});
  for (std::size_t i = 0; i < changes; ++i) {
    const std::size_t n = (first + i) % kCallers;
    talvo::appendJournalLine(text, {.time = time,
                                    .record = n + 1,
                                    .from = 'M',
                                    .to = 'X',
                                    .why = "offender",
                                    .filesDown = 50,
                                    .kbDown = 4000,
                                    .ratio = "-",
                                    .name = callerName(n)});
  }
  return text + talvo::journalLine(talvo::JournalEnd{.time = time, .changes = changes});
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void gzip(const std::string& path) {
  if (std::system(("gzip -f '" + path + "'").c_str()) != 0) throw std::runtime_error("gzip");
}

void oneBigJournal(const std::string& directory) {
  writeFile(directory + "/TALVO.JNL",
            night(kFirstNight, 0, 1000000) + night(kFirstNight + 86400, 0, 1000000));
}

// Night 0 the oldest, in TALVO.JNL.29.gz; the newest in TALVO.JNL.
void rotatedNights(const std::string& directory) {
  constexpr int kNights = 30;
  constexpr std::size_t kPerNight = 70000;
  for (int n = 0; n < kNights; ++n) {
    const int rotation = kNights - 1 - n;
    const std::string text = night(kFirstNight + 86400 * n, std::size_t(n) * kPerNight, kPerNight);
    std::string name = directory + "/TALVO.JNL";
    if (rotation != 0) name.append(".").append(std::to_string(rotation));
    writeFile(name, text);
    if (rotation >= 2) gzip(name);
  }
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " " + five;
}

struct Figure {
  double seconds;
  long peakKilobytes;
};

Figure measure(const std::vector<std::string>& command, const std::string& directory) {
  std::vector<double> times;
  long peak = 0;
  for (int i = 0; i < 3; ++i) {
    const talvo::bench::TimedRun run =
        talvo::bench::runTimed(command, directory, talvo::bench::Output::kPipe);
    times.push_back(run.seconds);
    peak = std::max(peak, run.peakKilobytes);
  }
  std::sort(times.begin(), times.end());
  return {times[1], peak};
}

bool report(const std::string& journal, const std::string& directory) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> readers = {
      {"--history (table)", {TALVO_USERS_BINARY, "--history"}},
      {"--history --format csv", {TALVO_USERS_BINARY, "--history", "--format", "csv"}},
      {"--history NAME", {TALVO_USERS_BINARY, "--history", "CALLER 5"}},
      {"--last-run", {TALVO_USERS_BINARY, "--last-run"}},
      {"talvo --undo --dry-run", {TALVO_BINARY, "--undo", "--dry-run"}},
  };
  bool withinMemory = true;
  for (const auto& [what, command] : readers) {
    const std::string load = loadAverage();
    const Figure figure = measure(command, directory);
    withinMemory = withinMemory && figure.peakKilobytes <= kMostKilobytes;
    std::printf("  %-34s %-24s %8.2f s %8.1f MiB   load %s\n", journal.c_str(), what,
                figure.seconds, double(figure.peakKilobytes) / 1024, load.c_str());
  }
  return withinMemory;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scratch = std::filesystem::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--scratch") scratch = argv[i + 1];
  const std::string big = scratch + "/talvo-journal-bench-big";
  const std::string rotated = scratch + "/talvo-journal-bench-rotated";
  // Made in a child of its own: a program's peak counts the memory of the process it was
  // started from, which must stay small for the figures to be the readers' own.
  const pid_t maker = ::fork();
  if (maker == 0) {
    for (const std::string& directory : {big, rotated}) {
      std::filesystem::remove_all(directory);
      std::filesystem::create_directories(directory);
      writeUserFile(directory + "/USER.CTL");
      writeFile(directory + "/TALVO.CFG", std::string(14, '\0'));
    }
    oneBigJournal(big);
    rotatedNights(rotated);
    std::_Exit(0);
  }
  int status = 0;
  if (maker < 0 || ::waitpid(maker, &status, 0) != maker || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "journal_benchmark: the journals could not be made\n");
    return 2;
  }
  std::printf("journal readers: median of 3 runs, largest peak; target peak < 64 MiB\n");
  const bool bigWithin = report("2,000,000 changes in TALVO.JNL", big);
  const bool rotatedWithin = report("30 rotated nights", rotated);
  std::filesystem::remove_all(big);
  std::filesystem::remove_all(rotated);
  return bigWithin && rotatedWithin ? 0 : 1;
}
