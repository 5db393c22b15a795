#include "common/journal_files.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace talvo {

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// No line the writer writes is this long: a longer one is skipped, never held whole.
constexpr std::size_t kLongestLine = 16 * 1024;
// Past a missing rotation, older ones are looked for this far (a year of monthly ones).
constexpr std::size_t kGapLookedPast = 12;
// A rotation that is not a whole gzip file.
constexpr int kNotWholeGzip = EILSEQ;

std::string reasonText(int error) {
  if (error == kNotWholeGzip) return "it is not a whole gzip file";
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

// A journal file's bytes as written, read on from any offset.
class JournalSource {
 public:
  virtual ~JournalSource() = default;
  virtual int seek(std::uint64_t offset) = 0;
  // Up to into.size() bytes; fewer only at the end.
  virtual int read(std::span<std::uint8_t> into, std::size_t& got) = 0;
};

namespace {

class PlainSource : public JournalSource {
 public:
  PlainSource(DosFiles& files, FileHandle handle) : files_(files), handle_(handle) {}
  ~PlainSource() override { files_.close(handle_); }
  int seek(std::uint64_t offset) override { return files_.seek(handle_, offset); }
  int read(std::span<std::uint8_t> into, std::size_t& got) override {
    got = 0;
    while (got < into.size()) {
      std::size_t some = 0;
      if (int error = files_.read(handle_, into.subspan(got), some); error != 0) return error;
      if (some == 0) break;
      got += some;
    }
    return 0;
  }
  int size(std::uint64_t& bytes) { return files_.size(handle_, bytes); }

 private:
  DosFiles& files_;
  FileHandle handle_;
};

// A gzip file decompressed through zlib. Every so many bytes out, a copy of the
// decompression's state is kept (about 40 KiB each), so that a run far into the file is
// reached from the copy before it rather than from the file's start; when they grow too
// many, every other one goes and they stand twice as far apart.
class GzipSource : public JournalSource {
 public:
  GzipSource(DosFiles& files, FileHandle handle) : files_(files), handle_(handle) {
    started_ = inflateInit2(&stream_, 15 + 16) == Z_OK;
  }
  ~GzipSource() override {
    if (started_) inflateEnd(&stream_);
    for (auto& point : points_) inflateEnd(&point->stream);
    files_.close(handle_);
  }

  int seek(std::uint64_t offset) override {
    if (!started_) return ENOMEM;
    const Point* from = nullptr;
    for (const auto& point : points_)
      if (point->at <= offset) from = point.get();
    const bool back = offset < at_;
    if (from != nullptr && (back || from->at > at_)) {
      if (int error = restore(*from); error != 0) return error;
    } else if (back) {
      if (int error = restart(); error != 0) return error;
    }
    std::vector<std::uint8_t> skipped(kBlock);
    while (at_ < offset) {
      std::size_t got = 0;
      const std::size_t want = std::size_t(std::min<std::uint64_t>(kBlock, offset - at_));
      if (int error = read(std::span(skipped).first(want), got); error != 0) return error;
      if (got == 0) return 0;
    }
    return 0;
  }

  int read(std::span<std::uint8_t> into, std::size_t& got) override {
    got = 0;
    if (!started_) return ENOMEM;
    stream_.next_out = into.data();
    stream_.avail_out = uInt(into.size());
    while (stream_.avail_out > 0 && !ended_)
      if (int error = inflateSome(); error != 0) return error;
    got = into.size() - stream_.avail_out;
    at_ += got;
    keepPoint();
    return 0;
  }

 private:
  static constexpr std::uint64_t kFirstSpacing = 4 * 1024 * 1024;
  static constexpr std::size_t kMostPoints = 128;

  struct Point {
    z_stream stream{};
    std::uint64_t compressedAt = 0, at = 0;
  };

  int inflateSome() {
    if (stream_.avail_in == 0) {
      if (int error = fill(); error != 0) return error;
      if (stream_.avail_in == 0) return kNotWholeGzip;  // cut off before its end
    }
    const int result = inflate(&stream_, Z_NO_FLUSH);
    if (result == Z_OK) return 0;
    if (result != Z_STREAM_END) return kNotWholeGzip;
    // Another member may follow, as gzip writes files put together.
    if (stream_.avail_in == 0)
      if (int error = fill(); error != 0) return error;
    if (stream_.avail_in == 0)
      ended_ = true;
    else
      inflateReset(&stream_);
    return 0;
  }

  int fill() {
    std::size_t got = 0;
    if (int error = files_.read(handle_, input_, got); error != 0) return error;
    compressedRead_ += got;
    stream_.next_in = input_.data();
    stream_.avail_in = uInt(got);
    return 0;
  }

  void keepPoint() {
    if (ended_ || at_ < lastPointAt_ + spacing_) return;
    auto point = std::make_unique<Point>();
    if (inflateCopy(&point->stream, &stream_) != Z_OK) return;
    point->compressedAt = compressedRead_ - stream_.avail_in;
    point->at = lastPointAt_ = at_;
    points_.push_back(std::move(point));
    if (points_.size() < kMostPoints) return;
    std::vector<std::unique_ptr<Point>> kept;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (i % 2 == 1)
        kept.push_back(std::move(points_[i]));
      else
        inflateEnd(&points_[i]->stream);
    }
    points_ = std::move(kept);
    spacing_ *= 2;
  }

  int restore(const Point& point) {
    inflateEnd(&stream_);
    started_ = inflateCopy(&stream_, const_cast<z_stream*>(&point.stream)) == Z_OK;
    if (!started_) return ENOMEM;
    return startReadingAt(point.compressedAt, point.at);
  }

  int restart() {
    inflateReset(&stream_);
    return startReadingAt(0, 0);
  }

  int startReadingAt(std::uint64_t compressedAt, std::uint64_t at) {
    stream_.avail_in = 0;
    compressedRead_ = compressedAt;
    at_ = at;
    ended_ = false;
    return files_.seek(handle_, compressedAt);
  }

  DosFiles& files_;
  FileHandle handle_;
  z_stream stream_{};
  bool started_ = false, ended_ = false;
  std::vector<std::uint8_t> input_ = std::vector<std::uint8_t>(kBlock);
  std::uint64_t compressedRead_ = 0;  // the file's bytes read into the input so far
  std::uint64_t at_ = 0;              // the bytes given out so far
  std::vector<std::unique_ptr<Point>> points_;
  std::uint64_t spacing_ = kFirstSpacing, lastPointAt_ = 0;
};

using LineTaker = std::function<void(std::string_view line, std::uint64_t at)>;

// Hands on each whole line of [start, end) with its offset. A last one without its end (a
// run killed as it wrote it), and one longer than any the writer writes, are left out and
// counted in skipped when given; reached: the offset where the bytes ended.
int eachLine(JournalSource& source, std::uint64_t start, std::uint64_t end, const LineTaker& take,
             JournalSkipped* skipped = nullptr, std::uint64_t* reached = nullptr) {
  if (int error = source.seek(start); error != 0) return error;
  std::vector<std::uint8_t> block(kBlock);
  std::string line;
  std::uint64_t at = start, lineAt = start;
  bool tooLong = false;
  JournalSkipped uncounted;
  JournalSkipped& count = skipped != nullptr ? *skipped : uncounted;
  while (at < end) {
    std::size_t got = 0;
    const std::size_t want = std::size_t(std::min<std::uint64_t>(kBlock, end - at));
    if (int error = source.read(std::span(block).first(want), got); error != 0) return error;
    if (got == 0) break;
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), got);
    for (std::size_t from = 0; from < bytes.size();) {
      const std::size_t newline = std::min(bytes.find('\n', from), bytes.size());
      const std::string_view piece = bytes.substr(from, newline - from);
      tooLong = tooLong || line.size() + piece.size() > kLongestLine;
      if (!tooLong) line.append(piece);
      if (newline == bytes.size()) break;
      if (!tooLong)
        take(line, lineAt);
      else
        ++count.foreign;
      line.clear();
      tooLong = false;
      from = newline + 1;
      lineAt = at + from;
    }
    at += got;
  }
  if (at > lineAt) ++(tooLong ? count.foreign : count.cutOff);
  if (reached != nullptr) *reached = at;
  return 0;
}

// The offset of the last RUN line that opens a run and starts before `before`; found false
// when there is none. Looks backwards a block at a time.
int lastRunBefore(DosFiles& files, FileHandle handle, std::uint64_t before, std::uint64_t& start,
                  JournalRun& run, bool& found) {
  found = false;
  std::vector<std::uint8_t> block(kBlock + 1);
  for (std::uint64_t high = before; high > 0;) {
    const std::uint64_t low = high > kBlock ? high - kBlock : 0;
    const std::uint64_t from = low > 0 ? low - 1 : 0;  // with the byte before: a line's end
    std::size_t got = 0;
    if (int error = files.readAt(handle, from, std::span(block).first(high - from), got);
        error != 0)
      return error;
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), got);
    for (std::uint64_t at = high; at-- > low;) {
      const std::size_t index = std::size_t(at - from);
      if (at > 0 && bytes[index - 1] != '\n') continue;
      if (index >= bytes.size() || bytes[index] != 'R') continue;
      std::vector<std::uint8_t> lineBytes(1024);
      std::size_t lineGot = 0;
      if (int error = files.readAt(handle, at, lineBytes, lineGot); error != 0) return error;
      const std::string_view text(reinterpret_cast<const char*>(lineBytes.data()), lineGot);
      const std::size_t newline = text.find('\n');
      if (newline == std::string_view::npos) continue;
      if (auto opened = journalRunOf(text.substr(0, newline))) {
        start = at;
        run = std::move(*opened);
        found = true;
        return 0;
      }
    }
    high = low;
  }
  return 0;
}

bool isCompressedName(const std::string& name) { return name.ends_with(".gz"); }

}  // namespace

JournalFiles::JournalFiles(DosFiles& files) : files_(files) {}

JournalFiles::~JournalFiles() = default;

// Opens file's source, finding its name: TALVO.JNL, or rotation n plain or compressed.
int JournalFiles::openFile(std::size_t file) {
  if (names_.size() <= file) {
    names_.resize(file + 1);
    sources_.resize(file + 1);
  }
  if (sources_[file]) return 0;
  std::vector<std::string> candidates = {kJournalName};
  if (file > 0) {
    const std::string base = std::string(kJournalName) + "." + std::to_string(file);
    candidates = {base, base + ".gz"};
  }
  int error = ENOENT;
  for (const std::string& name : candidates) {
    FileHandle handle = -1;
    error = files_.open(name, OpenMode::kReadRegularFile, handle);
    if (error == ENOENT) continue;
    names_[file] = name;
    if (error != 0) return error;
    if (isCompressedName(name))
      sources_[file] = std::make_unique<GzipSource>(files_, handle);
    else
      sources_[file] = std::make_unique<PlainSource>(files_, handle);
    return 0;
  }
  return error;
}

int JournalFiles::eachRunNewestFirst(const Visit& visit) {
  stopped_ = false;
  skipped_ = {};
  oldest_.clear();
  unread_.clear();
  rotationsRead_ = 0;
  bool anyFile = false;
  for (std::size_t file = 0; file <= kMostJournalRotations; ++file) {
    const int error = openFile(file);
    if (error == ENOENT) {
      if (file == 0) continue;  // rotated, and no run has journaled since
      noteGap(file);
      return anyFile || !unread_.empty() ? 0 : ENOENT;
    }
    if (error != 0 && file == 0) return failed_ = names_[0], error;
    if (error != 0) {
      noteUnread(file, error);
      return 0;
    }
    anyFile = true;
    bool goOn = true;
    const int readError = isCompressedName(names_[file]) ? visitCompressed(file, visit, goOn)
                                                         : visitPlain(file, visit, goOn);
    if (readError != 0 && file == 0) return failed_ = names_[0], readError;
    if (readError != 0) {
      sources_[file].reset();
      noteUnread(file, readError);
      return 0;
    }
    if (file > 0) ++rotationsRead_;
    if (!goOn) {
      stopped_ = true;
      return 0;
    }
    sources_[file].reset();
  }
  return 0;
}

bool JournalFiles::visitPlace(const JournalRunPlace& place, const Visit& visit) {
  oldest_ = place.run.time;
  return visit(place);
}

int JournalFiles::visitPlain(std::size_t file, const Visit& visit, bool& goOn) {
  auto& source = static_cast<PlainSource&>(*sources_[file]);
  std::uint64_t end = 0;
  if (int error = source.size(end); error != 0) return error;
  // The handle is the source's own: look through it without moving what the source reads.
  FileHandle handle = -1;
  if (int error = files_.open(names_[file], OpenMode::kReadRegularFile, handle); error != 0)
    return error;
  int error = 0;
  for (;;) {
    JournalRunPlace place{.file = file, .start = 0, .end = end, .run = {}};
    bool found = false;
    error = lastRunBefore(files_, handle, end, place.start, place.run, found);
    if (error != 0 || !found) break;
    if (!visitPlace(place, visit)) {
      goOn = false;
      break;
    }
    end = place.start;
  }
  files_.close(handle);
  if (error == 0 && goOn) error = countLeadingLines(file, end);
  return error;
}

int JournalFiles::visitCompressed(std::size_t file, const Visit& visit, bool& goOn) {
  std::vector<JournalRunPlace> places;
  std::uint64_t reached = 0;
  const int error = eachLine(
      *sources_[file], 0, UINT64_MAX,
      [&](std::string_view line, std::uint64_t at) {
        if (!line.starts_with("RUN ")) return;
        auto run = journalRunOf(line);
        if (!run) return;
        if (!places.empty()) places.back().end = at;
        places.push_back({.file = file, .start = at, .end = 0, .run = std::move(*run)});
      },
      nullptr, &reached);
  if (error != 0) return error;
  if (!places.empty()) places.back().end = reached;  // with a last line cut off, if any
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    if (!visitPlace(*place, visit)) {
      goOn = false;
      return 0;
    }
  }
  return countLeadingLines(file, places.empty() ? reached : places.front().start);
}

// The lines before a file's first run belong to no run of it: once a visit has gone past
// that run, they are read for the lines among them to count as skipped.
int JournalFiles::countLeadingLines(std::size_t file, std::uint64_t end) {
  if (end == 0) return 0;
  JournalRunReader reader;
  JournalSkipped notTaken;
  const int error = eachLine(
      *sources_[file], 0, end, [&](std::string_view line, std::uint64_t) { reader.take(line); },
      &notTaken);
  skipped_ += reader.skipped();
  skipped_ += notTaken;
  return error;
}

int JournalFiles::readRun(const JournalRunPlace& place, JournalRunReader& reader) {
  if (int error = openFile(place.file); error != 0) return failed_ = names_[place.file], error;
  JournalSkipped notTaken;
  const int error = eachLine(
      *sources_[place.file], place.start, place.end,
      [&](std::string_view line, std::uint64_t) { reader.take(line); }, &notTaken);
  reader.countSkipped(notTaken);
  reader.finish();
  if (error != 0) failed_ = names_[place.file];
  return error;
}

void JournalFiles::noteGap(std::size_t file) {
  const std::size_t last = std::min(file + kGapLookedPast, kMostJournalRotations);
  for (std::size_t older = file + 1; older <= last; ++older) {
    const std::string base = std::string(kJournalName) + "." + std::to_string(older);
    FileStatus status;
    for (const std::string& name : {base, base + ".gz"}) {
      if (files_.status(name, status) != 0) continue;
      unread_ = std::string(kJournalName) + "." + std::to_string(file) + " is missing: " +
                (oldest_.empty() ? "the runs" : "the runs older than " + oldest_) + ", in " + name +
                " and older, were not read";
      return;
    }
  }
}

void JournalFiles::noteUnread(std::size_t file, int error) {
  const std::string name =
      names_[file].empty() ? std::string(kJournalName) + "." + std::to_string(file) : names_[file];
  unread_ = (oldest_.empty() ? "the runs" : "the runs older than " + oldest_) + " are in " + name +
            ", which could not be read: " + reasonText(error);
}

std::string JournalFiles::olderRuns() const {
  if (stopped_) return "";
  if (!unread_.empty()) return unread_;
  if (rotationsRead_ == 0) return "";
  std::string oldestFile;
  for (const std::string& name : names_)
    if (!name.empty()) oldestFile = name;
  if (oldest_.empty())
    return "no run is left in " + std::string(kJournalName) + " or its rotations";
  return "no run older than " + oldest_ + " is left (" + oldestFile + " is the oldest journal)";
}

}  // namespace talvo
