// How a batch sweep over a large user file compares with copying the file: makes a file of
// 176-byte records in a temporary directory, reads it through RecordFile to its end the way
// the sweep does, times the same file's copy with cp, and reports both with the peak memory.
//
//   sweep_benchmark [records]   (default 1000000; exit code 1 when over 1.5 times cp)

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "platform/files/record_file.h"
#include "platform/process/program_end.h"

namespace {

constexpr std::size_t kRecord = 176;
constexpr double kTarget = 1.5;

double secondsOf(auto action) {
  auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void makeUserFile(talvo::DosFiles& files, const std::string& name, std::size_t records) {
  talvo::RecordFile file(files, name, kRecord);
  if (file.createAnew() != 0) throw std::runtime_error("cannot create " + name);
  std::vector<std::uint8_t> record(kRecord);
  for (std::size_t n = 0; n < records; ++n) {
    for (std::size_t i = 0; i < kRecord; ++i) record[i] = std::uint8_t(n * 7 + i);
    file.writeRecord(record);
  }
  file.close();
}

// Reads every record to the end, as the batch sweep does; returns a checksum so that the
// reads cannot be left out.
unsigned sweep(talvo::DosFiles& files, const std::string& name) {
  talvo::RecordFile file(files, name, kRecord);
  if (file.openExisting() != 0) throw std::runtime_error("cannot open " + name);
  std::vector<std::uint8_t> record(kRecord);
  unsigned sum = 0;
  while (!file.atEnd()) {
    file.readRecord(record);
    sum += record[134];
  }
  file.close();
  return sum;
}

int measure(const std::string& directory, std::size_t records) {
  talvo::PosixDosFiles files(directory);
  makeUserFile(files, "SMALL.CTL", 10000);
  makeUserFile(files, "USER.CTL", records);
  sweep(files, "SMALL.CTL");
  long smallPeak = peakKilobytes();
  sweep(files, "USER.CTL");  // once to warm the page cache, as cp will find it warm too
  unsigned sum = 0;
  double sweepSeconds = secondsOf([&] { sum = sweep(files, "USER.CTL"); });
  long largePeak = peakKilobytes();
  std::string copy = "cp '" + directory + "/USER.CTL' '" + directory + "/COPY.CTL'";
  int copied = 0;
  double copySeconds = secondsOf([&] { copied = std::system(copy.c_str()); });
  if (copied != 0) throw std::runtime_error("cp failed");
  double ratio = sweepSeconds / copySeconds;
  std::printf("records:          %zu (%zu bytes), checksum %u\n", records, records * kRecord, sum);
  std::printf("sweep:            %.3f s\n", sweepSeconds);
  std::printf("cp:               %.3f s\n", copySeconds);
  std::printf("sweep / cp:       %.2f (target %.1f)\n", ratio, kTarget);
  std::printf("peak memory:      %ld KiB after 10000 records, %ld KiB after %zu\n", smallPeak,
              largePeak, records);
  return ratio <= kTarget ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t records = argc > 1 ? std::stoul(argv[1]) : 1000000;
  std::string pattern = (std::filesystem::temp_directory_path() / "talvo-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  int result = 2;
  try {
    result = measure(pattern, records);
  } catch (const talvo::ProgramEnd& end) {
    std::fprintf(stderr, "%s\n", end.consoleLine().c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
  }
  std::filesystem::remove_all(pattern);
  return result;
}
